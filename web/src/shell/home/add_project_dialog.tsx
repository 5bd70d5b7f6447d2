// The add-project dialog: browse for a folder, clone a repository from a URL,
// or create a new project folder; each adds the result as a workspace.
import { useState } from "react";
import { cloneProjectRepository, createProjectDirectory } from "../../api/command_table";
import { pickWorkspaceDirectory } from "../../api/dialog_api";
import { asRecord, asText } from "../../api/normalize";
import { handleAddWorkspace, handleAddWorkspacePath } from "../workspaces/workspace_controller";

export interface AddProjectDialogText {
  title: string;
  close: string;
  description: string;
  host: string;
  localMachine: string;
  browseFolder: string;
  browseFolderHint: string;
  otherMethods: string;
  cloneUrl: string;
  cloneUrlHint: string;
  createProject: string;
  createProjectHint: string;
  repositoryUrl: string;
  repositoryUrlPlaceholder: string;
  projectName: string;
  projectNameOptional: string;
  projectNamePlaceholder: string;
  parentDirectory: string;
  chooseDirectory: string;
  initializeGit: string;
  back: string;
  cancel: string;
  clone: string;
  cloning: string;
  create: string;
  creating: string;
  adding: string;
  requiredFields: string;
}

const ZH: AddProjectDialogText = {
  title: "添加项目",
  close: "关闭",
  description: "添加一个项目以开始使用 Zazava。",
  host: "主机",
  localMachine: "本机",
  browseFolder: "浏览文件夹",
  browseFolderHint: "添加本地项目、Git 仓库或包含多个仓库的目录",
  otherMethods: "其他添加方式",
  cloneUrl: "从 URL 克隆",
  cloneUrlHint: "克隆远程 Git 仓库并添加为工作区",
  createProject: "创建新项目",
  createProjectHint: "创建空目录，可同时初始化 Git 仓库",
  repositoryUrl: "仓库 URL",
  repositoryUrlPlaceholder: "https://example.com/team/project.git",
  projectName: "项目名称",
  projectNameOptional: "可选，留空时从仓库 URL 推导",
  projectNamePlaceholder: "my-project",
  parentDirectory: "保存位置",
  chooseDirectory: "选择目录",
  initializeGit: "初始化 Git 仓库",
  back: "返回",
  cancel: "取消",
  clone: "克隆并添加",
  cloning: "正在克隆…",
  create: "创建并添加",
  creating: "正在创建…",
  adding: "正在添加…",
  requiredFields: "请补全必填信息。",
};

const EN: AddProjectDialogText = {
  title: "Add Project",
  close: "Close",
  description: "Add a project to start using Zazava.",
  host: "Host",
  localMachine: "Local machine",
  browseFolder: "Browse Folder",
  browseFolderHint: "Add a local project, Git repository, or folder containing multiple repositories",
  otherMethods: "Other ways to add",
  cloneUrl: "Clone from URL",
  cloneUrlHint: "Clone a remote Git repository and add it as a workspace",
  createProject: "Create New Project",
  createProjectHint: "Create an empty directory and optionally initialize Git",
  repositoryUrl: "Repository URL",
  repositoryUrlPlaceholder: "https://example.com/team/project.git",
  projectName: "Project name",
  projectNameOptional: "Optional; derived from the repository URL when empty",
  projectNamePlaceholder: "my-project",
  parentDirectory: "Parent directory",
  chooseDirectory: "Choose directory",
  initializeGit: "Initialize a Git repository",
  back: "Back",
  cancel: "Cancel",
  clone: "Clone and Add",
  cloning: "Cloning…",
  create: "Create and Add",
  creating: "Creating…",
  adding: "Adding…",
  requiredFields: "Complete the required fields.",
};

export function getAddProjectDialogText(locale: string): AddProjectDialogText {
  return locale === "zh-CN" ? ZH : EN;
}

type View = "main" | "clone" | "create";

export function AddProjectDialog(props: { open: boolean; locale: string; onOpenChange: (open: boolean) => void }) {
  const texts = getAddProjectDialogText(props.locale);
  const [view, setView] = useState<View>("main");
  const [busy, setBusy] = useState<"browse" | "clone" | "create" | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [url, setUrl] = useState("");
  const [name, setName] = useState("");
  const [parent, setParent] = useState("");
  const [initializeGit, setInitializeGit] = useState(true);
  if (!props.open) return null;
  const close = () => {
    if (busy !== null) return;
    setView("main");
    setUrl("");
    setName("");
    setParent("");
    setInitializeGit(true);
    setError(null);
    props.onOpenChange(false);
  };
  const run = (kind: "browse" | "clone" | "create", action: () => Promise<boolean>) => {
    setBusy(kind);
    setError(null);
    action()
      .then((added) => {
        setBusy(null);
        if (added) {
          setView("main");
          props.onOpenChange(false);
        }
      })
      .catch((failure: unknown) => {
        setBusy(null);
        setError(failure instanceof Error ? failure.message : String(failure));
      });
  };
  const addReturnedPath = async (answer: unknown) => (await handleAddWorkspacePath(asText(asRecord(answer).path))) !== null;
  return (
    <div className="lu-dialog-overlay" data-testid="add-project-dialog">
      <div className="lu-dialog-content lu-add-project" role="dialog" aria-modal="true" aria-label={texts.title}>
        <div className="lu-search-header">
          <strong>{texts.title}</strong>
          <button type="button" data-testid="add-project-close" aria-label={texts.close} disabled={busy !== null} onClick={close}>
            ×
          </button>
        </div>
        <p>{texts.description}</p>
        {view === "main" ? (
          <>
            <div className="lu-add-project-host">
              {texts.host}: {texts.localMachine}
            </div>
            <button type="button" className="lu-add-project-card" data-testid="add-project-browse" disabled={busy !== null} onClick={() => run("browse", async () => (await handleAddWorkspace()) !== null)}>
              <strong>{busy === "browse" ? texts.adding : texts.browseFolder}</strong>
              <span>{texts.browseFolderHint}</span>
            </button>
            <div className="lu-add-project-host">{texts.otherMethods}</div>
            <button type="button" className="lu-add-project-card" disabled={busy !== null} onClick={() => setView("clone")}>
              <strong>{texts.cloneUrl}</strong>
              <span>{texts.cloneUrlHint}</span>
            </button>
            <button type="button" className="lu-add-project-card" disabled={busy !== null} onClick={() => setView("create")}>
              <strong>{texts.createProject}</strong>
              <span>{texts.createProjectHint}</span>
            </button>
          </>
        ) : (
          <form
            className="lu-add-project-form"
            onSubmit={(event) => {
              event.preventDefault();
              if (view === "clone") {
                if (url.trim().length === 0 || parent.trim().length === 0) return setError(texts.requiredFields);
                run("clone", async () => addReturnedPath(await cloneProjectRepository({ request: { repositoryUrl: url.trim(), parentDirectory: parent.trim(), projectName: name.trim() || null } })));
              } else {
                if (name.trim().length === 0 || parent.trim().length === 0) return setError(texts.requiredFields);
                run("create", async () => addReturnedPath(await createProjectDirectory({ request: { parentDirectory: parent.trim(), projectName: name.trim(), initializeGit } })));
              }
            }}
          >
            {view === "clone" ? (
              <label>
                {texts.repositoryUrl}
                <input value={url} placeholder={texts.repositoryUrlPlaceholder} disabled={busy !== null} onChange={(event) => setUrl(event.target.value)} />
              </label>
            ) : null}
            <label>
              {texts.projectName}
              <input value={name} placeholder={view === "clone" ? texts.projectNameOptional : texts.projectNamePlaceholder} disabled={busy !== null} onChange={(event) => setName(event.target.value)} />
            </label>
            <label>
              {texts.parentDirectory}
              <span className="lu-add-project-row">
                <input value={parent} readOnly />
                <button type="button" disabled={busy !== null} onClick={() => void pickWorkspaceDirectory(parent).then((path) => path !== null && setParent(path))}>
                  {texts.chooseDirectory}
                </button>
              </span>
            </label>
            {view === "create" ? (
              <label className="lu-add-project-row">
                <input type="checkbox" checked={initializeGit} disabled={busy !== null} onChange={(event) => setInitializeGit(event.target.checked)} />
                {texts.initializeGit}
              </label>
            ) : null}
            <div className="lu-approval-actions">
              <button type="button" disabled={busy !== null} onClick={() => setView("main")}>
                {texts.back}
              </button>
              <button type="submit" className="lu-approval-allow" disabled={busy !== null}>
                {view === "clone" ? (busy ? texts.cloning : texts.clone) : busy ? texts.creating : texts.create}
              </button>
            </div>
          </form>
        )}
        {error ? <p className="lu-approval-error">{error}</p> : null}
      </div>
    </div>
  );
}
