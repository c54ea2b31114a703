import { Button } from "../../../widgets/Button";
import { ModalLayer } from "../../../widgets/ModalLayer";
import "./ConfirmDeleteDialog.css";

type Props = {
  open: boolean;
  gameDir: string;
  onConfirm: () => void;
  /** "Отмена", Escape or a press beside the box. */
  onCancel: () => void;
};

/** A game folder is gigabytes to download again: "Удалить игру" asks first. */
export function ConfirmDeleteDialog({ open, gameDir, onConfirm, onCancel }: Props) {
  return (
    <ModalLayer open={open} onDismiss={onCancel}>
      <div className="confirm-delete" role="alertdialog" aria-labelledby="confirm-delete-title" aria-describedby="confirm-delete-text" data-confirm-delete="">
        <h2 className="confirm-delete__title" id="confirm-delete-title">
          Удалить игру?
        </h2>
        <p className="confirm-delete__text" id="confirm-delete-text">
          Папка «{gameDir}» будет удалена со всеми файлами. Чтобы играть снова, игру придется скачать заново.
        </p>
        <div className="confirm-delete__buttons">
          <Button variant="secondary" className="confirm-delete__button" onClick={onCancel}>
            Отмена
          </Button>
          <Button variant="danger" className="confirm-delete__button" onClick={onConfirm}>
            Удалить
          </Button>
        </div>
      </div>
    </ModalLayer>
  );
}
