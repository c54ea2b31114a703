import { invokeBridge } from "./bridge";
import type { CommandArgs, CommandName, CommandResult } from "./commandTable";

/**
 * Calls a native command by name. Commands without arguments still get an
 * (empty) argument object, which is what the native decoder expects.
 * Results are trusted as the command table describes them.
 */
export async function callCommand<C extends CommandName>(command: C, args: CommandArgs<C>): Promise<CommandResult<C>> {
  return (await invokeBridge(command, args)) as CommandResult<C>;
}
