/**
 * The text of a failed call: src/native rejects with the native text, which
 * is shown unchanged; anything else thrown is turned into text.
 */
export function failureText(reason: unknown): string {
  if (typeof reason === "string") return reason;
  if (reason instanceof Error) return reason.message;
  return String(reason);
}
