import { StrictMode, type ReactNode } from "react";
import { createRoot } from "react-dom/client";
import "../styles/app.css";
import "../styles/chat.css";
import "../styles/settings.css";
import "../styles/settings_pages.css";
import "../styles/right_panel.css";

/** Renders a page's root component into its #root element. */
export function mountPage(page: ReactNode): void {
  const container = document.getElementById("root");
  if (container) createRoot(container).render(<StrictMode>{page}</StrictMode>);
}
