// The settings sections this build has. A new page registers here; the
// panel and its navigation pick it up without further change.
import { lazy } from "react";
import { getGettingStartedText } from "../../shell/onboarding/getting_started_texts";
import { ChatSuppliersCount, ProvidersCount, SuppliersCount } from "../providers/store_counts";
import { registerSettingsSection } from "./section_registry";

registerSettingsSection({
  id: "gettingStarted",
  page: lazy(() => import("../../shell/onboarding/getting_started_section")),
  navLabel: (locale) => getGettingStartedText(locale).navLabel,
  heading: (_text, locale) => {
    const own = getGettingStartedText(locale);
    return { title: own.sectionTitle, subtitle: own.sectionSubtitle };
  },
});

registerSettingsSection({
  id: "zelm",
  page: lazy(() => import("../zelm/zelm_page").then((module) => ({ default: module.ZelmPage }))),
  heading: (text) => ({ title: text.sectionZelmTitle, subtitle: text.sectionZelmSubtitle }),
  NavBadge: ChatSuppliersCount,
});

registerSettingsSection({
  id: "providers",
  page: lazy(() => import("../providers/provider_sections").then((module) => ({ default: module.ProvidersSection }))),
  heading: (text) => ({ title: text.navProviders, subtitle: text.sectionProvidersSubtitle }),
  NavBadge: ProvidersCount,
});

registerSettingsSection({
  id: "suppliers",
  page: lazy(() => import("../providers/provider_sections").then((module) => ({ default: module.SuppliersSection }))),
  heading: (text) => ({ title: text.navSuppliers, subtitle: text.sectionSuppliersSubtitle }),
  NavBadge: SuppliersCount,
});

registerSettingsSection({
  id: "general",
  page: lazy(() => import("../general/general_section")),
  heading: (text) => ({ title: text.sectionGeneralTitle, subtitle: text.sectionGeneralSubtitle }),
});

registerSettingsSection({
  id: "interfaceLanguage",
  page: lazy(() => import("../general/language_page")),
  heading: (text) => ({ title: text.sectionInterfaceLanguageTitle, subtitle: text.sectionInterfaceLanguageSubtitle }),
});

registerSettingsSection({
  id: "experiments",
  page: lazy(() => import("../general/experiments_section")),
  heading: (text) => ({ title: text.sectionExperimentsTitle, subtitle: text.sectionExperimentsSubtitle }),
});

registerSettingsSection({
  id: "about",
  page: lazy(() => import("../general/about_section")),
  heading: (text) => ({ title: text.sectionAboutTitle, subtitle: text.sectionAboutSubtitle }),
});

registerSettingsSection({
  id: "shortcuts",
  page: lazy(() => import("../shortcuts/shortcuts_section")),
  heading: (text) => ({ title: text.sectionShortcutsTitle, subtitle: text.sectionShortcutsSubtitle }),
});

registerSettingsSection({
  id: "codexPrompts",
  page: lazy(() => import("../prompts/codex_prompts_section")),
  heading: (text) => ({ title: text.sectionCodexPromptsTitle, subtitle: text.sectionCodexPromptsSubtitle }),
});
