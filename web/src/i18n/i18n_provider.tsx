// Makes the resolved locale and the language setting available to every
// screen, and keeps the page's lang attribute and the library in step.
import { useEffect, useMemo, type ReactNode } from "react";
import { appI18n } from "./i18n_instance";
import { I18nContext, type I18nContextValue } from "./i18n_context";
import type { AppLanguageSetting, AppLocale } from "./locale";
import { getTranslation, type TranslationValues } from "./shared_texts";

export function I18nProvider(props: {
  locale: AppLocale;
  languageSetting: AppLanguageSetting;
  children: ReactNode;
}) {
  const { locale, languageSetting, children } = props;

  useEffect(() => {
    document.documentElement.lang = locale;
    void appI18n.changeLanguage(locale);
  }, [locale]);

  const value = useMemo<I18nContextValue>(
    () => ({
      locale,
      languageSetting,
      t: (key: string, values?: TranslationValues) =>
        appI18n.t(key, {
          lng: locale,
          ...values,
          defaultValue: getTranslation(locale, key, values),
        }),
    }),
    [locale, languageSetting],
  );

  return <I18nContext.Provider value={value}>{children}</I18nContext.Provider>;
}
