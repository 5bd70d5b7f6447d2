// The supplier test of the model-routing page: saves the store, asks the
// desktop side to test the supplier's route (dry run, or with real upstream
// probes) and shows the overall status and each check.
import { useState } from "react";
import { testZelmSupplier } from "../../api/command_table";
import { asListOf, asRecord, asText } from "../../api/normalize";
import { Badge, Switch } from "../providers/page_parts";
import type { ZelmPageText } from "./zelm_texts";

export interface SupplierTestResult {
  status: string;
  checks: Array<{ name: string; status: string; message: string }>;
}

export function normalizeSupplierTestResult(value: unknown): SupplierTestResult {
  const raw = asRecord(value);
  return {
    status: asText(raw.status),
    checks: asListOf(raw.checks, (check) => {
      const entry = asRecord(check);
      return { name: asText(entry.name), status: asText(entry.status), message: asText(entry.message) };
    }),
  };
}

export function SupplierTest(props: { text: ZelmPageText; supplierId: string; providerId: string | null; beforeTest: () => Promise<void>; onError: (message: string) => void }) {
  const { text } = props;
  const [includeLive, setIncludeLive] = useState(false);
  const [running, setRunning] = useState(false);
  const [result, setResult] = useState<SupplierTestResult | null>(null);
  const run = async () => {
    setRunning(true);
    setResult(null);
    try {
      await props.beforeTest();
      setResult(normalizeSupplierTestResult(await testZelmSupplier({ request: { supplierId: props.supplierId, providerId: props.providerId, includeLive } })));
    } catch (error) {
      props.onError(error instanceof Error ? error.message : String(error));
    } finally {
      setRunning(false);
    }
  };
  return (
    <section className="lu-settings-form" data-testid="zelm-supplier-test">
      <Switch label={text.includeLiveTest} checked={includeLive} testId="zelm-test-live" onChange={setIncludeLive} />
      <p className="lu-settings-field-hint">{text.testHint}</p>
      <div className="lu-settings-form-actions">
        <button type="button" className="lu-settings-button" data-testid="zelm-test-run" disabled={running} onClick={() => void run()}>
          {text.runSupplierTest}
        </button>
      </div>
      {result ? (
        <div data-testid="zelm-test-result" data-status={result.status}>
          <p className="lu-settings-notice" role="status">
            {text.testResult(result.status)}
          </p>
          <ul className="lu-settings-import-list">
            {result.checks.map((check) => (
              <li key={check.name} className="lu-settings-check-row">
                <span>{check.name}</span>
                <Badge tone={check.status === "pass" ? "accent" : "plain"}>{check.status}</Badge>
                <span className="lu-settings-card-text">{check.message}</span>
              </li>
            ))}
          </ul>
        </div>
      ) : null}
    </section>
  );
}
