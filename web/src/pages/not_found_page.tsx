import { browserLanguage, normalizeAppLocale } from "../i18n/locale";
import { getShellText } from "../shell/shell_texts";
import { mountPage } from "./mount_page";

function NotFoundPage() {
  const texts = getShellText(normalizeAppLocale(browserLanguage()));
  return (
    <main className="lu-not-found" data-testid="not-found">
      <h1>{texts.notFoundTitle}</h1>
      <a href="/">{texts.notFoundBack}</a>
    </main>
  );
}

mountPage(<NotFoundPage />);
