#pragma once

#include <QFont>
#include <QStringList>

#include <future>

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

// Works the print faces out in a thread of their own while it lives (the
// program holds one from its start, while the login waits), so that the
// first print finds them ready; PrintFaces waits for it when it comes
// first. The end waits for the thread.
class PrintFacesAhead {
 public:
  PrintFacesAhead();
  ~PrintFacesAhead();
  PrintFacesAhead(const PrintFacesAhead&) = delete;
  PrintFacesAhead& operator=(const PrintFacesAhead&) = delete;

 private:
  std::shared_future<QStringList> m_ahead;
};

// Gives `font` the print faces, its other properties unchanged, and draws it
// without the faces' contextual substitutions: a glyph that no character
// maps to (the Noto CJK faces draw digits after a letter so) has no text in
// a PDF, and "ID900001" would read back as "ID".
void SetPrintFaces(QFont& font);

// A font in the print faces at `pointSize` points.
QFont PrintFont(int pointSize, bool isBold = false);

}  // namespace desk::ui
