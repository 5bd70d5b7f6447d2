// The one translation-library instance of the page.
import i18next, { type i18n } from "i18next";
import { initReactI18next } from "react-i18next";
import { SHARED_TEXTS } from "./shared_texts";

function toResources() {
  return {
    "zh-CN": { translation: SHARED_TEXTS["zh-CN"] },
    "en-US": { translation: SHARED_TEXTS["en-US"] },
  };
}

export function createI18nInstance(): i18n {
  const instance = i18next.createInstance();
  void instance.use(initReactI18next).init({
    resources: toResources(),
    lng: "en-US",
    fallbackLng: "en-US",
    supportedLngs: ["zh-CN", "en-US"],
    ns: ["translation"],
    defaultNS: "translation",
    interpolation: { escapeValue: false, prefix: "{", suffix: "}" },
    returnNull: false,
    returnEmptyString: false,
    initAsync: false,
  });
  return instance;
}

export const appI18n = createI18nInstance();
