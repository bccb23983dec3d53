// tarvo-render-icons: renders the program's SVG pictures into PNG files at
// the sizes the program draws them, and writes the resource list that
// compiles them in. Run by the build; the SVG files stay the only source.
//
//   tarvo-render-icons OUT_DIR QRC_FILE
//       --group PREFIX SIZES RATIOS SVG... [--group ...]
//
// SIZES and RATIOS are comma-separated ("16,24" "1,2"). Each SVG NAME.svg
// gives NAME-SIZE.png at ratio 1 and NAME-SIZE@2x.png (twice the pixels)
// at ratio 2, listed in the resource file under PREFIX.
//
// The SVG files are read by QtGui's image reader through the SVG image
// plugin, so the program itself needs neither.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

struct Group {
  QString prefix;
  std::vector<int> sizes;
  std::vector<int> ratios;
  QStringList svgs;
};

[[noreturn]] void fail(const QString& message) {
  std::fprintf(stderr, "tarvo-render-icons: %s\n", qPrintable(message));
  std::exit(1);
}

std::vector<int> numbers(const QString& list, const char* what) {
  std::vector<int> out;
  for (const QString& part : list.split(QLatin1Char(','))) {
    bool ok = false;
    const int n = part.toInt(&ok);
    if (!ok || n <= 0 || n > 1024) fail(QStringLiteral("bad %1: \"%2\"").arg(QLatin1String(what), list));
    out.push_back(n);
  }
  return out;
}

QString fileName(const QString& name, int size, int ratio) {
  return ratio == 1 ? QStringLiteral("%1-%2.png").arg(name).arg(size)
                    : QStringLiteral("%1-%2@%3x.png").arg(name).arg(size).arg(ratio);
}

void render(const QString& svg, int pixels, const QString& out) {
  QImageReader reader(svg, "svg");
  reader.setAutoDetectImageFormat(false);
  reader.setScaledSize(QSize(pixels, pixels));
  QImage image = reader.read();
  if (image.isNull()) fail(QStringLiteral("cannot read %1: %2").arg(svg, reader.errorString()));
  if (image.size() != QSize(pixels, pixels)) fail(QStringLiteral("%1 is not square").arg(svg));
  QImageWriter writer(out, "png");
  if (!writer.write(image)) fail(QStringLiteral("cannot write %1: %2").arg(out, writer.errorString()));
}

}  // namespace

int main(int argc, char** argv) {
  // The pictures hold no text: drawing them into memory needs no window
  // system (the same pixels as under the offscreen platform).
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments().mid(1);
  if (args.size() < 2) fail(QStringLiteral("usage: OUT_DIR QRC_FILE --group PREFIX SIZES RATIOS SVG..."));
  const QDir outDir(args[0]);
  if (!QDir().mkpath(outDir.path())) fail(QStringLiteral("cannot make %1").arg(outDir.path()));

  std::vector<Group> groups;
  for (int i = 2; i < args.size(); ++i) {
    if (args[i] == QLatin1String("--group")) {
      if (i + 3 >= args.size()) fail(QStringLiteral("--group needs PREFIX SIZES RATIOS"));
      groups.push_back({args[i + 1], numbers(args[i + 2], "sizes"), numbers(args[i + 3], "ratios"), {}});
      i += 3;
    } else if (groups.empty()) {
      fail(QStringLiteral("%1 before the first --group").arg(args[i]));
    } else {
      groups.back().svgs << args[i];
    }
  }

  QString qrc = QStringLiteral("<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n");
  for (const Group& group : groups) {
    qrc += QStringLiteral("  <qresource prefix=\"%1\">\n").arg(group.prefix);
    for (const QString& svg : group.svgs) {
      const QString name = QFileInfo(svg).completeBaseName();
      for (int size : group.sizes)
        for (int ratio : group.ratios) {
          const QString file = fileName(name, size, ratio);
          render(svg, size * ratio, outDir.filePath(file));
          qrc += QStringLiteral("    <file alias=\"%1\">%2</file>\n")
                     .arg(file, QFileInfo(args[1]).dir().relativeFilePath(outDir.filePath(file)));
        }
    }
    qrc += QStringLiteral("  </qresource>\n");
  }
  qrc += QStringLiteral("</RCC>\n");

  QSaveFile out(args[1]);
  if (!out.open(QIODevice::WriteOnly) || out.write(qrc.toUtf8()) < 0 || !out.commit())
    fail(QStringLiteral("cannot write %1").arg(args[1]));
  return 0;
}
