// The dynamic island window's page. Its surface is mounted here by the
// island's own screens; until then the window shows an empty island.
import { mountPage } from "./mount_page";

mountPage(<div className="lu-island" data-testid="island-page" />);
