import { createContext } from "react";
import type { AppLanguageSetting, AppLocale } from "./locale";
import type { TranslationValues } from "./shared_texts";

export interface I18nContextValue {
  locale: AppLocale;
  languageSetting: AppLanguageSetting;
  t: (key: string, values?: TranslationValues) => string;
}

export const I18nContext = createContext<I18nContextValue | null>(null);
