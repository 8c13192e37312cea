/*
 * Builds every text the hall programs show to a user by joining fixed Russian phrases with the
 * caller's parts, and keeps no state between calls. Some texts are built from others: Holder, or
 * SomeStation when the server names nobody, gives the `holder` of TableBusy and ShiftBusy. RowText
 * and one of WasSettled, WasDeleted or WasChanged feed NotSentLine, and the lines it returns go
 * joined into NotSent. A `reason` is put in mid-sentence, and the text adds its own full stop or
 * bracket after it. A `consequence` is a whole sentence that gets a line of its own.
 */
#include "hall_messages.h"

#include <cstdio>

namespace hall::msg {

std::string ConfUnreadable(const std::string& file, const std::string& reason) {
  // The text adds the full stop after `reason`, so a reason that ends in one shows two.
  return "Файл «" + file + "» не прочитан: " + reason + ".\nПрограмма не запущена.";
}

std::string ConfReadableByOthers(const std::string& file, unsigned mode) {
  // Eight chars hold the three octal digits, which is the most the masked mode can produce, plus
  // the terminator.
  char octal[8];
  // Masking with 0777 keeps only the permission bits, so the file-type bits of a full mode drop
  // out: 0100644 gives "644", and 04 gives "004".
  std::snprintf(octal, sizeof octal, "%03o", mode & 0777u);
  // The message names the exact chmod command with the file's path, so the user can copy it as
  // shown.
  return "Файл «" + file + "» могут читать не только его владелец (права " + octal +
         "), а в нём пароль к серверу зала.\nПрограмма не запущена. Оставьте чтение только владельцу:\n    chmod 600 " +
         file + "\nи запустите программу снова.";
}

std::string ConfBad(const std::string& reason) {
  return "Файл настройки зала не подходит: " + reason + ".\nПрограмма не запущена.";
}

std::string ConfNoDatabase(const std::string& file) {
  return "В файле «" + file + "» не указана база зала (строка DatabaseName=).\nПрограмма не запущена.";
}

std::string FetchFailed(const std::string& reason) {
  return "В папке нет таблиц кафе, только настройка зала: их нужно получить с сервера зала, но это не удалось: " +
         reason + ".\nПроверьте сеть и запустите программу снова.";
}

std::string OfficeNeedsServer(const std::string& reason) {
  return "Нет связи с сервером зала: " + reason +
         ".\nУправление кафе работает только при связи с сервером. Проверьте сеть и запустите программу снова.";
}

std::string NoCopyYet(const std::string& reason) {
  return "Нет связи с сервером зала: " + reason +
         ".\nЭта станция ещё ни разу не работала с залом при связи, и своей копии зала у неё нет. "
         "Проверьте сеть и запустите программу снова.";
}

std::string ChangedElsewhere(const std::string& consequence) {
  // `consequence` sits on its own line between what happened and the note that the list refreshes
  // itself.
  return "Пока вы работали, эти строки изменили на другой станции (рассчитали стол, удалили или изменили строку).\n" +
         consequence + "\nСписок обновится сам через секунду: проверьте его и повторите, если нужно.";
}

std::string LockLost(const std::string& consequence) {
  // The text states that another station may have taken the table, because once the connection is
  // lost the lock can no longer be counted on.
  return "Связь с сервером зала прервалась во время работы со столом, и другая станция могла взять его.\n" +
         consequence + "\nПовторите.";
}

std::string SaveUnreachable(const std::string& reason, const std::string& consequence) {
  // Used where the save could not reach the server at all, so the text asks for a retry once the
  // connection is back.
  return "Нет связи с сервером зала: " + reason + ".\n" + consequence + "\nПовторите, когда связь восстановится.";
}

std::string SaveFailed(const std::string& reason, const std::string& consequence) {
  // Unlike SaveUnreachable, this adds no retry advice after `consequence`.
  return "Сервер зала не принял изменение: " + reason + ".\n" + consequence;
}

std::string CopyBehind(const std::string& file, const std::string& reason) {
  // The copy is described as catching up, because the server already holds the data.
  return "Копия «" + file + "» в папке станции не записана (" + reason +
         "); на сервере зала всё сохранено, копия догонит при следующем изменении.";
}

std::string TableBusy(int stol, const std::string& holder) {
  // `holder` is expected in the form Holder builds, or SomeStation's text when the server names
  // nobody.
  return "Стол " + std::to_string(stol) + " сейчас рассчитывают: " + holder +
         ".\nДождитесь, пока расчёт закончится, и повторите.";
}

std::string ShiftBusy(const std::string& holder) {
  return "Смену сейчас закрывают: " + holder + ".\nДождитесь, пока она закроется.";
}

std::string Holder(const std::string& station, const std::string& waiter) {
  std::string text = "станция «" + station + "»";
  // The waiter part is left out when the name is empty: Holder("Бар", "") gives just "станция
  // «Бар»".
  if (!waiter.empty()) text += ", официант " + waiter;
  return text;
}

std::string Offline(int waiting) {
  // `waiting` is the count of changes still queued for sending, shown in the status bar.
  return "Нет связи с сервером зала. Изменений ждут отправки: " + std::to_string(waiting);
}

std::string BackOnline(int sent) {
  return "Связь с сервером зала восстановлена. Отправлено изменений: " + std::to_string(sent);
}

std::string ForeignTableOffline(int stol) {
  // The number is converted once and appears twice, in the first sentence and in the advice.
  const std::string n = std::to_string(stol);
  return "Нет связи с сервером зала. Стол " + n +
         " обслуживает и другая станция, а без связи её строки этого стола здесь не видны.\nСтол " + n +
         " можно будет менять и рассчитать, когда связь восстановится.";
}

std::string ShiftNeedsServer() {
  return "Нет связи с сервером зала. Смена закрывается сразу для всего зала, поэтому только при связи с сервером.\n"
         "Смена не закрыта. Повторите, когда связь восстановится: об этом скажет строка внизу окна.";
}

std::string LineGone() { return "Этой строки уже нет: её рассчитали или удалили на другой станции. Список обновлён."; }

std::string NotSent(const std::string& lines) {
  return "Пока станция была без связи, другая станция уже рассчитала или удалила строки, которые эта станция тоже "
         "изменила. Эти изменения не переданы, чтобы ни одна строка не была учтена дважды:\n" +
         lines + "Проверьте эти столы.";
}

std::string StateDamaged(const std::string& file) {
  return "Файл «" + file +
         "» станции повреждён. В нём могут быть изменения, ещё не отправленные на сервер зала.\n"
         "Программа не запущена. Сохраните этот файл для разбора и уберите его из папки: "
         "тогда станция загрузит зал с сервера заново.";
}

std::string ShiftCutShort(const std::string& reason) {
  return "Связь с сервером зала прервалась, пока закрывалась смена (" + reason +
         "), и неизвестно, закрылась ли она.\nКогда связь восстановится, выберите «Закрыть смену» снова: "
         "если смена уже закрыта, в новой смене строк не будет.";
}

std::string SomeStation() { return "другая станция"; }

// RowText(5, "Чай", 2) with WasSettled() gives "  • стол 5, «Чай» × 2 — расчёт\n", indented and
// ending in a newline so that lines can be joined directly.
std::string NotSentLine(const std::string& row, const std::string& what) { return "  • " + row + " — " + what + "\n"; }

std::string RowText(int stol, const std::string& bname, int kol) {
  return "стол " + std::to_string(stol) + ", «" + bname + "» × " + std::to_string(kol);
}

std::string WasSettled() { return "расчёт"; }
std::string WasDeleted() { return "удаление"; }
std::string WasChanged() { return "изменение"; }

std::string OutboxNotKept(const std::string& reason) {
  // The text warns that the change lives only in memory until it is sent, so closing the program
  // first would lose it.
  return "Изменение сделано, но не записано на диск станции (" + reason +
         "): оно уйдёт на сервер, когда связь восстановится, если до тех пор не закрывать программу.";
}

}  // namespace hall::msg
