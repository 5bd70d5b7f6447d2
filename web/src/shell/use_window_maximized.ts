// Whether the current window is maximised, read again at every resize, so the
// maximise button can offer "restore" instead.
import { useEffect, useState } from "react";
import { isCurrentWindowMaximized } from "../api/window_api";

export function useWindowMaximized(): boolean {
  const [maximized, setMaximized] = useState(false);
  useEffect(() => {
    let alive = true;
    const read = () => void isCurrentWindowMaximized().then((value) => alive && setMaximized(value), () => undefined);
    read();
    window.addEventListener("resize", read);
    return () => {
      alive = false;
      window.removeEventListener("resize", read);
    };
  }, []);
  return maximized;
}
