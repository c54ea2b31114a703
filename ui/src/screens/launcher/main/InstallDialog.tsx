import { Button } from "../../../widgets/Button";
import { Checkbox } from "../../../widgets/Checkbox";
import { ModalLayer } from "../../../widgets/ModalLayer";
import "./InstallDialog.css";

type Props = {
  open: boolean;
  installPath: string;
  /** Bytes. */
  requiredSize: number;
  /** Bytes. */
  freeSpace: number;
  autoUpdate: boolean;
  onPickFolder: () => void;
  onAutoUpdate: (on: boolean) => void;
  onCancel: () => void;
  onInstall: () => void;
  /** Escape or a press beside the box: closes, nothing else. */
  onDismiss: () => void;
};

const gigabytes = (bytes: number) => (bytes / 1024 / 1024 / 1024).toFixed(2);

/** Where to install the build, and whether it fits. */
export function InstallDialog(props: Props) {
  const { open, installPath, requiredSize, freeSpace, autoUpdate } = props;
  return (
    <ModalLayer open={open} onDismiss={props.onDismiss}>
      <div className="install-dialog" role="dialog" aria-labelledby="install-dialog-title" data-install-dialog="">
        <h2 className="install-dialog__title" id="install-dialog-title">
          Выберите путь для установки игры
        </h2>
        <label className="install-dialog__muted" htmlFor="install-dialog-path">
          Папка
        </label>
        <div className="install-dialog__folder">
          <input id="install-dialog-path" className="install-dialog__path" data-install-path="" value={installPath} readOnly tabIndex={-1} />
          <Button variant="secondary" className="install-dialog__button" onClick={props.onPickFolder}>
            Выбор папки
          </Button>
        </div>
        <p className="install-dialog__muted">Путь: {installPath}</p>
        <Checkbox className="install-dialog__check" checked={autoUpdate} onChange={props.onAutoUpdate} label="Автоматическое обновление" />
        <div className="install-dialog__bottom">
          <p className="install-dialog__sizes" data-install-sizes="">
            Требуемый размер: {gigabytes(requiredSize)} Gb / Доступно: {gigabytes(freeSpace)} Gb
          </p>
          <div className="install-dialog__buttons">
            <Button variant="secondary" className="install-dialog__button" onClick={props.onCancel}>
              Отмена
            </Button>
            <Button variant="primary" className="install-dialog__button" disabled={!(requiredSize < freeSpace)} onClick={props.onInstall}>
              Установить
            </Button>
          </div>
        </div>
      </div>
    </ModalLayer>
  );
}
