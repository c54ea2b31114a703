export const startTexts = {
  checkingConnection: "Проверка соединения",
  checkingUpdates: "Проверка обновлений",
  installingUpdate: "Установка обновления",
  serverError: "Неизвестная ошибка на стороне сервера",
} as const;
