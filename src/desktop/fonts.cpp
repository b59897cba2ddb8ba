#include "desktop/fonts.h"

#include "desktop/systemfaces.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHash>
#include <QResource>
#include <QWidget>

namespace {
const QString sans = QStringLiteral("Liberation Sans");
const QString serif = QStringLiteral("Liberation Serif");
// Arial Narrow's advances are about 82 % of Arial's.
constexpr int narrowStretch = 82;
// What a box's text is set in: the size the desktops' message boxes use.
constexpr int boxPointSize = 9;

// The built-in face, read in place: the resource is stored uncompressed for that.
void addFace(const QString &name)
{
    const QResource resource(QStringLiteral(":/fonts/") + name);
    const QByteArray data = resource.compressionAlgorithm() == QResource::NoCompression
        ? QByteArray::fromRawData(reinterpret_cast<const char *>(resource.data()), resource.size())
        : resource.uncompressedData();
    // Missing is a fault of the build: every window would draw boxes instead of letters.
    if (data.isEmpty() || QFontDatabase::addApplicationFontFromData(data) < 0)
        qFatal("The font %s is missing from the build", qPrintable(name));
}

bool isDrawn(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return false;
    default:
        return true;
    }
}
} // namespace

namespace Fonts {

void addShipped()
{
    // Once per process, however often it is called.
    static const bool added = [] {
        addFace(QStringLiteral("LiberationSans-Regular.ttf"));
        QApplication::setFont(QFont(sans, boxPointSize));
        return true;
    }();
    Q_UNUSED(added);
}

void addHelpFaces()
{
    static const bool added = [] {
        for (const char *face : {"LiberationSerif-Regular.ttf", "LiberationSerif-Bold.ttf", "LiberationSerif-Italic.ttf"})
            addFace(QString::fromLatin1(face));
        return true;
    }();
    Q_UNUSED(added);
}

QString resolvedFamily(const QString &family)
{
    if (family.compare(QLatin1String("Arial"), Qt::CaseInsensitive) == 0
        || family.compare(QLatin1String("Arial Narrow"), Qt::CaseInsensitive) == 0)
        return sans;
    if (family.compare(QLatin1String("Times New Roman"), Qt::CaseInsensitive) == 0)
        return serif;
    return family;
}

QFont resolved(const QFont &font)
{
    const QString family = font.families().value(0, font.family());
    const QString shipped = resolvedFamily(family);
    if (shipped == family)
        return font;
    QFont out = font;
    out.setFamilies({shipped});
    if (family.compare(QLatin1String("Arial Narrow"), Qt::CaseInsensitive) == 0)
        out.setStretch(narrowStretch);
    return out;
}

void resolveForm(QWidget *form)
{
    const QList<QWidget *> controls = form->findChildren<QWidget *>();
    form->setFont(resolved(form->font()));
    for (QWidget *control : controls) {
        if (control->testAttribute(Qt::WA_SetFont))
            control->setFont(resolved(control->font()));
    }
}

QFont covering(const QFont &font, const QString &text)
{
    // The face alone, without the toolkit's own stand-ins, says what it lacks.
    QFont alone = font;
    alone.setStyleStrategy(QFont::NoFontMerging);
    const QFontMetrics metrics(alone);
    QList<char32_t> missing;
    for (char32_t c : text.toUcs4()) {
        if (isDrawn(c) && !missing.contains(c) && !metrics.inFontUcs4(c))
            missing.append(c);
    }
    if (missing.isEmpty())
        return font;
    // Each face once per process, however many boxes need it.
    static QHash<QString, QString> added; // file → family
    QStringList families = font.families();
    for (const SystemFaces::Face &face : SystemFaces::covering(missing)) {
        auto known = added.constFind(face.file);
        if (known == added.cend()) {
            const int id = QFontDatabase::addApplicationFont(face.file);
            const QStringList inFile = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
            known = added.insert(face.file, inFile.contains(face.family) ? face.family : inFile.value(0));
        }
        if (!known->isEmpty() && !families.contains(*known))
            families.append(*known);
    }
    QFont out = font;
    out.setFamilies(families);
    return out;
}

} // namespace Fonts
