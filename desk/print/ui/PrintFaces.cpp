#include "print/ui/PrintFaces.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QRawFont>

#include <map>
#include <string>
#include <string_view>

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

// Registers the readable copy of `family`: its regular face and, when it has
// one, its bold face (else the copy is emboldened as the face would be).
// The copy's family name, or empty when it cannot be made.
QString RegisterCopy(const QString& family) {
  const QString copy = family + " Print";
  for (const bool isBold : {false, true}) {
    const QRawFont raw = RawFace(family, isBold);
    if (!raw.isValid() || (isBold && raw.weight() < QFont::DemiBold)) continue;
    std::map<std::string, QByteArray> tables;
    auto table = [&raw, &tables](const std::string& tag) {
      const QByteArray& data = tables[tag] = raw.fontTable(tag.c_str());
      return std::string_view(data.constData(), static_cast<size_t>(data.size()));
    };
    const std::string data = print::ReadableFaceCopy(table, copy.toStdString(), isBold ? "Bold" : "Regular");
    const int id =
        data.empty()
            ? -1
            : QFontDatabase::addApplicationFontFromData(QByteArray(data.data(), static_cast<qsizetype>(data.size())));
    if (id < 0 && !isBold) return {};
  }
  return copy;
}

QStringList ResolveFaces() {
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
  QStringList faces;
  for (const QString& face : candidates) {
    if (!NeedsCopy(face)) {
      faces << face;
    } else if (faces.isEmpty()) {
      const QString copy = RegisterCopy(face);
      if (copy.isEmpty()) continue;
      faces << copy;
    }
  }
  return faces.isEmpty() ? kFaces : faces;
}

}  // namespace

QStringList PrintFaces() {
  // Worked out once for the application: a copy stays registered as long as
  // it lives.
  static const QCoreApplication* resolvedFor = nullptr;
  static QStringList faces;
  if (resolvedFor != QCoreApplication::instance() || faces.isEmpty()) {
    faces = ResolveFaces();
    resolvedFor = QCoreApplication::instance();
  }
  return faces;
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
