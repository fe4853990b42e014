// Build tool: draws the content filter editor's button pictures described by
// button-pictures.txt as 24-bit BMP files into a folder.
//   make_button_pictures <description> <output folder>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTextStream>

#include <cstdio>
#include <map>

namespace {

// Side of each square picture in pixels.
constexpr int kSize = 64;
constexpr int kScale = 2;  // pixels per dot of the 5 by 7 letters

// The letters the labels use, 5 dots wide and 7 high ('#' a dot).
const std::map<QChar, const char*> kLetters = {
    {u'1', "..#..|.##..|..#..|..#..|..#..|..#..|.###."}, {u'8', ".###.|#...#|#...#|.###.|#...#|#...#|.###."},
    {u'+', ".....|..#..|..#..|#####|..#..|..#..|....."}, {u'A', ".###.|#...#|#...#|#####|#...#|#...#|#...#"},
    {u'C', ".###.|#...#|#....|#....|#....|#...#|.###."}, {u'D', "####.|#...#|#...#|#...#|#...#|#...#|####."},
    {u'E', "#####|#....|#....|####.|#....|#....|#####"}, {u'G', ".###.|#...#|#....|#.###|#...#|#...#|.###."},
    {u'H', "#...#|#...#|#...#|#####|#...#|#...#|#...#"}, {u'I', ".###.|..#..|..#..|..#..|..#..|..#..|.###."},
    {u'K', "#...#|#..#.|#.#..|##...|#.#..|#..#.|#...#"}, {u'L', "#....|#....|#....|#....|#....|#....|#####"},
    {u'M', "#...#|##.##|#.#.#|#.#.#|#...#|#...#|#...#"}, {u'N', "#...#|##..#|#.#.#|#..##|#...#|#...#|#...#"},
    {u'R', "####.|#...#|#...#|####.|#.#..|#..#.|#...#"}, {u'S', ".####|#....|#....|.###.|....#|....#|####."},
    {u'T', "#####|..#..|..#..|..#..|..#..|..#..|..#.."}, {u'U', "#...#|#...#|#...#|#...#|#...#|#...#|.###."},
    {u'W', "#...#|#...#|#...#|#.#.#|#.#.#|##.##|#...#"}, {u'X', "#...#|#...#|.#.#.|..#..|.#.#.|#...#|#...#"},
};

void drawLabel(QPainter& painter, const QString& label, const QColor& colour)
{
    // Each letter takes 5 dots plus a 1-dot gap, and the last gap is dropped. For "AC": 2*6*2-2 =
    // 22 pixels, so left = (64-22)/2 = 21 and top = (64-14)/2 = 25.
    const int width = label.size() * 6 * kScale - kScale;
    int left = (kSize - width) / 2;
    const int top = (kSize - 7 * kScale) / 2;
    for (const QChar c : label) {
        const auto letter = kLetters.find(c);
        // A character missing from the table ends the whole tool with status 1 rather than leaving
        // a gap in the label.
        if (letter == kLetters.end()) {
            std::fprintf(stderr, "make_button_pictures: no letter '%s'\n", qPrintable(QString(c)));
            std::exit(1);
        }
        // Each '|'-separated row is one line of dots, and every '#' fills a kScale by kScale
        // square.
        const QStringList rows = QString::fromLatin1(letter->second).split(u'|');
        for (int y = 0; y < rows.size(); ++y)
            for (int x = 0; x < rows[y].size(); ++x)
                if (rows[y][x] == u'#')
                    painter.fillRect(left + x * kScale, top + y * kScale, kScale, kScale, colour);
        // Advance by 6 dots: the letter's 5 plus one gap.
        left += 6 * kScale;
    }
}

QImage picture(const QString& label, const QColor& colour, bool blocked)
{
    // White background with a disc inset 4 pixels. A blocked picture has a pale red disc and a
    // black label, then a red ring and diagonal drawn over it.
    QImage image(kSize, kSize, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF disc(4, 4, kSize - 8, kSize - 8);
    painter.setPen(Qt::NoPen);
    painter.setBrush(blocked ? QColor(255, 235, 235) : colour);
    painter.drawEllipse(disc);
    // Antialiasing is off for the letters so their dots stay sharp squares.
    painter.setRenderHint(QPainter::Antialiasing, false);
    drawLabel(painter, label, blocked ? Qt::black : QColor(20, 20, 20));
    if (blocked) {
        painter.setRenderHint(QPainter::Antialiasing);
        QPen red(QColor(200, 30, 30), 6);
        painter.setPen(red);
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(disc.adjusted(3, 3, -3, -3));
        // The diagonal runs from upper left to lower right, 12 pixels in from the disc's box.
        painter.drawLine(QPointF(disc.left() + 12, disc.top() + 12), QPointF(disc.right() - 12, disc.bottom() - 12));
    }
    return image;
}

}  // namespace

int main(int argc, char* argv[])
{
    // Exit status 2 for wrong usage, 1 for any read, parse or write failure, 0 after every line is
    // drawn.
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_button_pictures <description> <output folder>\n");
        return 2;
    }
    QFile description(QString::fromLocal8Bit(argv[1]));
    if (!description.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "make_button_pictures: cannot read %s\n", argv[1]);
        return 1;
    }
    const QDir out(QString::fromLocal8Bit(argv[2]));
    // The output folder and its parents are created. The result is not checked here; a folder that
    // cannot be written shows up as a failed save.
    QDir().mkpath(out.path());
    QTextStream in(&description);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        // Lines are trimmed first, then blank lines and lines starting with '#' are skipped.
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        // Each line needs four space-separated fields: picture name, label, a colour name QColor
        // accepts, and "yes" when the pressed picture shows the blocked mark.
        const QStringList fields = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (fields.size() != 4 || !QColor::isValidColorName(fields[2])) {
            std::fprintf(stderr, "make_button_pictures: bad line: %s\n", qPrintable(line));
            return 1;
        }
        const QString& name = fields[0];
        const bool blocks = fields[3] == QLatin1String("yes");
        // Two files per line: name X gives XP.bmp, always unblocked, and XP_OK.bmp, blocked only
        // when the fourth field is "yes".
        for (const auto& [suffix, pressed] : {std::pair{"P", false}, std::pair{"P_OK", true}}) {
            const QString file = out.filePath(name + QLatin1String(suffix) + QStringLiteral(".bmp"));
            // The first failed save stops the run; files written before it stay in the folder.
            if (!picture(fields[1], QColor::fromString(fields[2]), pressed && blocks).save(file, "BMP")) {
                std::fprintf(stderr, "make_button_pictures: cannot write %s\n", qPrintable(file));
                return 1;
            }
        }
    }
    return 0;
}
