#pragma once

#include <QFont>
#include <QStringList>

#include <chrono>
#include <future>
#include <thread>

// The faces every invoice page and every report prints in (and their
// previews show), named once for all of them.
namespace desk::ui {

// "宋体" as the forms were designed, then the Chinese faces the set-up
// installs, best first; the installed ones only. A face whose PDF text would
// not read back as the characters drawn (its radicals share the ideographs'
// glyphs) comes in as a registered copy of it that reads back when it is the
// first, and is left out after another. With none of them installed, the
// Chinese face the system chooses, treated alike.
QStringList PrintFaces();

// How long the end waits for faces still being worked out: the copies take a
// second or so to make; a thread held longer (a face file that does not
// answer) is not waited for.
inline constexpr std::chrono::seconds kPrintFacesEndWait{30};

// Works the print faces out in a thread of their own (the program holds one
// from its start, while the login waits), so that the first print finds
// them ready; PrintFaces waits for it when it comes first. The end waits for
// it at most kPrintFacesEndWait and joins it once it has answered; one that
// has not is left behind.
class PrintFacesAhead {
 public:
  PrintFacesAhead();
  ~PrintFacesAhead();
  PrintFacesAhead(const PrintFacesAhead&) = delete;
  PrintFacesAhead& operator=(const PrintFacesAhead&) = delete;

  // True when the faces are worked out within `wait`, or were not worked
  // out by this one.
  bool IsReadyWithin(std::chrono::milliseconds wait) const;

 private:
  std::shared_future<QStringList> m_ahead;
  std::thread m_thread;
};

// Gives `font` the print faces, its other properties unchanged, and draws it
// without the faces' contextual substitutions: a glyph that no character
// maps to (the Noto CJK faces draw digits after a letter so) has no text in
// a PDF, and "ID900001" would read back as "ID".
void SetPrintFaces(QFont& font);

// A font in the print faces at `pointSize` points.
QFont PrintFont(int pointSize, bool isBold = false);

}  // namespace desk::ui
