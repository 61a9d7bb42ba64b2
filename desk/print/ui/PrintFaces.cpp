#include "print/ui/PrintFaces.h"

#include <QCoreApplication>
#include <QDir>
#include <QFontDatabase>
#include <QRawFont>
#include <QStandardPaths>
#include <QThread>

#include <fontconfig/fontconfig.h>

#include <future>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "print/FaceCopyCache.h"
#include "print/FontTables.h"

namespace desk::ui {

namespace {

// The face the forms were designed with, then the faces the set-up installs:
// those whose PDF text reads back as they are first (they need no copy),
// then the Song face before the Hei face.
const QStringList kFaces = {QString::fromUtf8("宋体"), "SimSun",          "WenQuanYi Micro Hei", "WenQuanYi Zen Hei",
                            "Noto Serif CJK SC",       "Noto Sans CJK SC"};

QRawFont RawFace(const QString& family, bool isBold) {
  QFont font(family);
  font.setBold(isBold);
  return QRawFont::fromFont(font, QFontDatabase::SimplifiedChinese);
}

bool NeedsCopy(const QString& family) {
  const QByteArray cmap = RawFace(family, false).fontTable("cmap");
  print::CharMap map;
  return print::ReadCharMap(cmap.toStdString(), map) && !print::SharedRadicals(map).empty();
}

// The folder of the user's cache where the copies are kept between sessions.
std::string KeptCopiesDir() {
  const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
  return cache.isEmpty() ? std::string() : QDir(cache).filePath("K7Desk/print-faces").toStdString();
}

// The file fontconfig gives `raw`'s family and weight from (the one the font
// database reads it from), and the face's "head" table; no path when no file
// of that family answers.
print::FaceSource SourceOf(const QRawFont& raw) {
  print::FaceSource source;
  const QByteArray head = raw.fontTable("head");
  source.identity.assign(head.constData(), static_cast<size_t>(head.size()));
  const std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pattern(FcPatternCreate(), FcPatternDestroy);
  if (!pattern) return source;
  const QByteArray family = raw.familyName().toUtf8();
  FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.constData()));
  FcPatternAddInteger(pattern.get(), FC_WEIGHT, raw.weight() >= QFont::DemiBold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern.get(), FC_SLANT, FC_SLANT_ROMAN);
  FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  const std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> match(FcFontMatch(nullptr, pattern.get(), &result),
                                                                      FcPatternDestroy);
  if (!match) return source;
  // fontconfig answers with another family when it has none of that name.
  bool isSameFamily = false;
  FcChar8* matched = nullptr;
  for (int n = 0; !isSameFamily && FcPatternGetString(match.get(), FC_FAMILY, n, &matched) == FcResultMatch; ++n)
    isSameFamily = family == reinterpret_cast<const char*>(matched);
  FcChar8* file = nullptr;
  int index = 0;
  if (!isSameFamily || FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch ||
      FcPatternGetInteger(match.get(), FC_INDEX, 0, &index) != FcResultMatch) {
    return source;
  }
  source.path = reinterpret_cast<const char*>(file);
  source.index = index;
  return source;
}

// The readable copy of `raw` named `copy` `style`: the one kept in the
// user's cache when it was made from this very face file, else made now
// and kept for the sessions after. Its name in the cache joins `inUse`.
std::string ReadableCopy(const QRawFont& raw, const QString& copy, const char* style, std::vector<std::string>& inUse) {
  const print::FaceSource source = SourceOf(raw);
  const std::string dir = KeptCopiesDir();
  const std::string name = (copy + "-" + style).toStdString();
  inUse.push_back(name);
  const bool canKeep = !source.path.empty() && !dir.empty();
  if (canKeep) {
    std::string kept = print::KeptFaceCopy(dir, name, source);
    if (!kept.empty()) return kept;
  }
  std::map<std::string, QByteArray> tables;
  auto table = [&raw, &tables](const std::string& tag) {
    const QByteArray& data = tables[tag] = raw.fontTable(tag.c_str());
    return std::string_view(data.constData(), static_cast<size_t>(data.size()));
  };
  std::string made = print::ReadableFaceCopy(table, copy.toStdString(), style);
  // A copy that cannot be kept is made again next session; this one prints.
  if (canKeep && !made.empty()) print::KeepFaceCopy(dir, name, source, made);
  return made;
}

// The readable copy of `family` named `copy`: the bytes of its regular face
// and, when it has one, of its bold face (else the copy is emboldened as the
// face would be); nothing when its regular face cannot be made. The names
// of its faces in the cache join `inUse`.
std::vector<std::string> MakeCopy(const QString& family, const QString& copy, std::vector<std::string>& inUse) {
  std::vector<std::string> files;
  for (const bool isBold : {false, true}) {
    const QRawFont raw = RawFace(family, isBold);
    if (isBold && (!raw.isValid() || raw.weight() < QFont::DemiBold)) continue;
    std::string data = raw.isValid() ? ReadableCopy(raw, copy, isBold ? "Bold" : "Regular", inUse) : std::string();
    if (data.empty() && !isBold) return {};
    if (!data.empty()) files.push_back(std::move(data));
  }
  return files;
}

// Registers the copy `found` holds with the font database; the faces it
// prints in, the copy left out when its regular face is refused. Only on
// the application's thread.
QStringList RegisterFound(FoundPrintFaces& found) {
  QStringList faces = found.faces;
  if (found.copy.isEmpty()) return faces;
  // The font database reads a registered face from its bytes as long as the
  // process lives: they stay here, checked and not copied again.
  static std::list<std::string> registered;
  for (size_t n = 0; n < found.copyFiles.size(); ++n) {
    const std::string& kept = registered.emplace_back(std::move(found.copyFiles[n]));
    const int id = QFontDatabase::addApplicationFontFromData(
        QByteArray::fromRawData(kept.data(), static_cast<qsizetype>(kept.size())));
    if (id >= 0) continue;
    registered.pop_back();
    if (n == 0) {
      faces.removeAll(found.copy);
      break;
    }
  }
  found.copyFiles.clear();
  return faces;
}

}  // namespace

FoundPrintFaces FindPrintFaces() {
  const QStringList installed = QFontDatabase::families();
  QStringList candidates;
  for (const QString& face : kFaces)
    if (installed.contains(face)) candidates << face;
  if (candidates.isEmpty()) {
    QFont font;
    font.setFamilies(kFaces);
    const QString chosen = QRawFont::fromFont(font, QFontDatabase::SimplifiedChinese).familyName();
    if (!chosen.isEmpty()) candidates << chosen;
  }
  // The first face, made readable when it is not; after it the faces that
  // read back as they are, for what it lacks.
  FoundPrintFaces found;
  std::vector<std::string> inUse;
  for (const QString& face : candidates) {
    if (!NeedsCopy(face)) {
      found.faces << face;
    } else if (found.faces.isEmpty()) {
      const QString copy = face + " Print";
      std::vector<std::string> files = MakeCopy(face, copy, inUse);
      if (files.empty()) continue;
      found.faces << copy;
      found.copy = copy;
      found.copyFiles = std::move(files);
    }
  }
  // The cache keeps what these faces print from and nothing more: some
  // 50 MB a face, and what a session ended in its write left.
  if (const std::string dir = KeptCopiesDir(); !dir.empty()) print::TidyFaceCopies(dir, inUse);
  if (found.faces.isEmpty()) found.faces = kFaces;
  return found;
}

namespace {

// The faces worked out for one application, or being worked out for it
// while the login waits.
struct Resolution {
  const QCoreApplication* app = nullptr;
  QStringList faces;
  std::shared_future<std::shared_ptr<FoundPrintFaces>> ahead;
};

std::mutex& ResolutionMutex() {
  static std::mutex mutex;
  return mutex;
}

Resolution& TheResolution() {
  static Resolution resolution;
  return resolution;
}

}  // namespace

QStringList PrintFaces() {
  // Worked out once for the application: a copy stays registered as long as
  // it lives.
  const std::lock_guard<std::mutex> lock(ResolutionMutex());
  Resolution& r = TheResolution();
  const QCoreApplication* app = QCoreApplication::instance();
  if (r.app == app && !r.faces.isEmpty()) return r.faces;
  // Another thread registers nothing and waits for nothing: it prints in the
  // faces the system gives, as long as the application's thread has not
  // settled them.
  if (app != nullptr && app->thread() != QThread::currentThread()) return kFaces;
  std::shared_ptr<FoundPrintFaces> found;
  if (r.app == app && r.ahead.valid()) {
    // Faces that are not worked out within the wait are not waited for
    // again: the session prints in the system's, the same on every paper.
    if (r.ahead.wait_for(kPrintFacesFirstWait) == std::future_status::ready) {
      try {
        found = r.ahead.get();
      } catch (...) {
        // worked out with a fault: as if not worked out
      }
    }
    if (!found) found = std::make_shared<FoundPrintFaces>(FoundPrintFaces{kFaces, {}, {}});
  } else {
    found = std::make_shared<FoundPrintFaces>(FindPrintFaces());
  }
  r.faces = RegisterFound(*found);
  if (r.faces.isEmpty()) r.faces = kFaces;
  r.app = app;
  r.ahead = {};
  return r.faces;
}

PrintFacesAhead::PrintFacesAhead(PrintFaceSource source) {
  const std::lock_guard<std::mutex> lock(ResolutionMutex());
  Resolution& r = TheResolution();
  const QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr || (r.app == app && (!r.faces.isEmpty() || r.ahead.valid()))) return;
  auto done = std::make_shared<std::promise<std::shared_ptr<FoundPrintFaces>>>();
  std::shared_future<std::shared_ptr<FoundPrintFaces>> ahead = done->get_future().share();
  try {
    // A thread of its own, not one of std::async, whose last future would
    // join it however long it takes. It registers nothing: what it finds
    // is registered by the first print, on the application's thread.
    m_thread = std::thread([done, source = std::move(source)] {
      try {
        done->set_value(std::make_shared<FoundPrintFaces>(source()));
      } catch (...) {
        done->set_exception(std::current_exception());
      }
    });
  } catch (const std::system_error&) {
    return;  // no thread: the first print works them out itself
  }
  m_ahead = ahead;
  r.app = app;
  r.faces.clear();
  r.ahead = m_ahead;
}

PrintFacesAhead::~PrintFacesAhead() {
  if (!m_thread.joinable()) return;
  // A thread that has answered ends at once: it is joined, so that it has
  // let go of everything before the application goes. One that has not
  // answered by then is left behind; the program then ends without its
  // clean-up.
  if (IsReadyWithin(kPrintFacesEndWait)) {
    m_thread.join();
  } else {
    m_thread.detach();
  }
}

bool PrintFacesAhead::IsReadyWithin(std::chrono::milliseconds wait) const {
  return !m_ahead.valid() || m_ahead.wait_for(wait) == std::future_status::ready;
}

void SetPrintFaces(QFont& font) {
  font.setFamilies(PrintFaces());
  font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::PreferNoShaping));
}

QFont PrintFont(int pointSize, bool isBold) {
  QFont font;
  SetPrintFaces(font);
  font.setPointSize(pointSize);
  font.setBold(isBold);
  return font;
}

}  // namespace desk::ui
