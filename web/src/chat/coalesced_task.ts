// A task that runs one pass at a time: a request while a pass runs makes
// that run do one more pass instead of starting another (journal replays).

export class CoalescedTask {
  private running: Promise<void> | null = null;
  private again = false;

  constructor(
    private readonly pass: () => Promise<void>,
    private readonly onError: (error: unknown) => void,
  ) {}

  get busy(): boolean {
    return this.running !== null;
  }

  /** Runs passes until no request came during the last one (or `keepGoing` says stop). */
  request(keepGoing: () => boolean = () => true): Promise<void> {
    if (this.running) {
      this.again = true;
      return this.running;
    }
    this.running = (async () => {
      try {
        do {
          this.again = false;
          await this.pass();
        } while (this.again && keepGoing());
      } catch (error) {
        this.onError(error);
      } finally {
        this.running = null;
      }
    })();
    return this.running;
  }

  /** Asks a running task for one more pass; false when none runs. */
  askAgain(): boolean {
    if (!this.running) return false;
    this.again = true;
    return true;
  }
}
