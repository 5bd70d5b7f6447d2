// The home surface of the main window: the home view's screens.
import { HomeView } from "./home/home_view";

export function HomeSurface() {
  return (
    <div className="lu-home-surface" data-testid="home-surface">
      <HomeView />
    </div>
  );
}
