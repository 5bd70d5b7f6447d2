import { AppRoot } from "../shell/app_shell";
import { mountPage } from "./mount_page";

mountPage(<AppRoot />);
