#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// The faces every invoice page and every report prints in (and their
// previews show), named once for all of them.
namespace desk::ui {

// "宋体" as the forms were designed, then the Chinese faces the set-up
// installs, best first; the installed ones only. A face whose PDF text would
// not read back as the characters drawn (its radicals share the ideographs'
// glyphs) comes in as a registered copy of it that reads back when it is the
// first, and is left out after another. With none of them installed, the
// Chinese face the system chooses, treated alike.
//
// Only the application's own thread registers a copy with the font database
// (the font look-ups of its windows read the set a registration adds to): the
// faces' thread hands back what it found, and the first print on the
// application's thread registers it. A print that comes before the faces are
// worked out waits for them at most kPrintFacesFirstWait; after that the
// session prints in the faces the system gives for the names above, without a
// copy.
QStringList PrintFaces();

// What working the print faces out found: the faces, best first, and the
// readable copy among them as the bytes of its face files (the regular face,
// then the bold one when the face has one), for the application's thread to
// register. No copy: `copy` empty.
struct FoundPrintFaces {
  QStringList faces;
  QString copy;
  std::vector<std::string> copyFiles;
};

// Works the print faces out from the faces installed and the copies kept in
// the user's cache, making (and keeping) the copy where none is kept;
// registers nothing. Any thread.
FoundPrintFaces FindPrintFaces();

// Where the faces' thread takes what it hands back from: FindPrintFaces, or a
// test's own source.
using PrintFaceSource = std::function<FoundPrintFaces()>;

// How long the first print waits for faces still being worked out: they take
// a few seconds at most on a loaded machine; a thread held longer (a face
// file or a cache folder that does not answer) is not waited for.
inline constexpr std::chrono::seconds kPrintFacesFirstWait{20};

// How long the end waits for faces still being worked out: the copies take a
// second or so to make; a thread held longer (a face file that does not
// answer) is not waited for.
inline constexpr std::chrono::seconds kPrintFacesEndWait{30};

// Works the print faces out in a thread of their own (the program holds one
// from its start, while the login waits), so that the first print finds
// them ready; PrintFaces waits for it when it comes first, at most
// kPrintFacesFirstWait. The end waits for
// it at most kPrintFacesEndWait and joins it once it has answered; one that
// has not is left behind.
class PrintFacesAhead {
 public:
  explicit PrintFacesAhead(PrintFaceSource source = FindPrintFaces);
  ~PrintFacesAhead();
  PrintFacesAhead(const PrintFacesAhead&) = delete;
  PrintFacesAhead& operator=(const PrintFacesAhead&) = delete;

  // True when the faces are worked out within `wait`, or were not worked
  // out by this one.
  bool IsReadyWithin(std::chrono::milliseconds wait) const;

 private:
  std::shared_future<std::shared_ptr<FoundPrintFaces>> m_ahead;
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
