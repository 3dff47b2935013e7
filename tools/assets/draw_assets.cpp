// Draws the application's pictures into a folder: "logo_header.png" (the
// header and about box badge), "OVN_GLOBE.png" and "OVN_GLOBE.ico" (window
// and tray icons). Everything is drawn here from shapes; nothing is copied.
//
//   ovn-draw-assets <assets folder>

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace {

const QColor NAVY(0x18, 0x31, 0x53);
const QColor BLUE(0x2f, 0x6f, 0xa8);
const QColor SKY(0x6f, 0xa8, 0xdc);
const QColor ORANGE(0xf2, 0xa6, 0x5a);
const QColor DEEP_ORANGE(0xd9, 0x6b, 0x1f);

// A globe of radius r centred at c: shaded sphere, meridians, parallels, and
// an orange orbit whose back half passes behind it.
void draw_globe(QPainter& p, QPointF c, double r, const QColor& line) {
    // The far half of the orbit goes down first so that the sphere, painted next, hides its
    // middle. Qt counts arc angles in sixteenths of a degree from three o'clock, so 0 to 180 * 16
    // is the upper half of the ellipse, tilted here by -24 degrees.
    p.save();
    p.translate(c);
    p.rotate(-24);
    QPen back(DEEP_ORANGE, std::max(1.2, r / 9.0));
    back.setCapStyle(Qt::RoundCap);
    p.setPen(back);
    p.drawArc(QRectF(-r * 1.32, -r * 0.42, r * 2.64, r * 0.84), 0, 180 * 16);
    p.restore();

    // The highlight sits up and to the left of the centre. The far lower right edge is about 1.5 r
    // from it, beyond the 1.4 r radius, so it takes the last colour, navy.
    QRadialGradient shade(c - QPointF(r * 0.35, r * 0.35), r * 1.4);
    shade.setColorAt(0.0, SKY);
    shade.setColorAt(0.55, BLUE);
    shade.setColorAt(1.0, NAVY);
    p.setPen(Qt::NoPen);
    p.setBrush(shade);
    p.drawEllipse(c, r, r);

    QPainterPath sphere;
    sphere.addEllipse(c, r, r);
    p.save();
    // The clip keeps the grid strokes inside the disc. It must be undone before the front orbit is
    // drawn, since that reaches out to 1.32 r.
    p.setClipPath(sphere);
    QPen grid(line, std::max(1.0, r / 22.0));
    p.setPen(grid);
    p.setBrush(Qt::NoBrush);
    for (double k : {0.0, 0.38, 0.72}) {  // meridians
        p.drawEllipse(c, r * k, r);
        // At k = 0 the ellipse has no width, so a straight line stands for the central meridian.
        if (k == 0.0)
            p.drawLine(QPointF(c.x(), c.y() - r), QPointF(c.x(), c.y() + r));
    }
    for (double t : {-0.62, -0.3, 0.0, 0.3, 0.62}) {  // parallels
        const double y = c.y() + t * r;
        // Half the chord at height t: for t = 0.62 it is sqrt(1 - 0.3844), about 0.78 r, so each
        // parallel ends on the sphere's edge.
        const double half = std::sqrt(std::max(0.0, 1.0 - t * t)) * r;
        p.drawLine(QPointF(c.x() - half, y), QPointF(c.x() + half, y));
    }
    p.restore();

    // The orbit's front half.
    p.save();
    // The shift, tilt and rectangle must match those of the back half, or the two arcs no longer
    // meet as one ellipse.
    p.translate(c);
    p.rotate(-24);
    const QRectF orbit(-r * 1.32, -r * 0.42, r * 2.64, r * 0.84);
    QPen front(ORANGE, std::max(1.5, r / 7.0));
    front.setCapStyle(Qt::RoundCap);
    p.setPen(front);
    p.drawArc(orbit, 180 * 16, 180 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(ORANGE);
    // The dot lies on the front arc: at x = 1.1 r the ellipse has y of about 0.23 r.
    p.drawEllipse(QPointF(r * 1.1, r * 0.24), r / 7.5, r / 7.5);
    p.restore();
}

QImage globe_image(int size) {
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The tilted orbit reaches about 1.22 r sideways, or 0.44 of the size, which leaves room for
    // its pen within the half width of 0.5.
    const double r = size * 0.36;
    draw_globe(p, QPointF(size / 2.0, size / 2.0), r, QColor(255, 255, 255, 190));
    p.end();
    return img;
}

QImage logo_image(int size) {
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The margin holds the border's outer half: at size 72 it is 2.88 pixels, while half the pen
    // is 0.9.
    const double m = size * 0.04;
    QPainterPath badge;
    badge.addRoundedRect(QRectF(m, m, size - 2 * m, size - 2 * m), size * 0.2, size * 0.2);
    p.fillPath(badge, QColor(0xf4, 0xf7, 0xfb));
    p.setPen(QPen(NAVY, std::max(1.0, size / 40.0)));
    p.drawPath(badge);
    draw_globe(p, QPointF(size / 2.0, size / 2.0), size * 0.3, QColor(255, 255, 255, 200));
    p.end();
    return img;
}

// Low byte first, as icon files need: 0x1234 becomes 34 12. Bits above the sixteenth are dropped.
void put16(std::vector<std::uint8_t>& b, unsigned v) {
    b.push_back(static_cast<std::uint8_t>(v & 0xff));
    b.push_back(static_cast<std::uint8_t>((v >> 8) & 0xff));
}
void put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    put16(b, v & 0xffff);
    put16(b, v >> 16);
}

// One icon entry as a 32-bit DIB with its AND mask, as every reader accepts.
std::vector<std::uint8_t> dib_entry(const QImage& src) {
    // The pictures are drawn with premultiplied colour; the entry stores plain colour beside
    // alpha, so without this step soft edges would come out too dark.
    const QImage img = src.convertToFormat(QImage::Format_ARGB32);
    const auto w = static_cast<std::uint32_t>(img.width());
    const auto h = static_cast<std::uint32_t>(img.height());
    std::vector<std::uint8_t> b;
    put32(b, 40);
    put32(b, w);
    // The height counts the colour rows and the mask rows together, so a 16-pixel icon states 32.
    put32(b, h * 2);
    put16(b, 1);
    put16(b, 32);
    put32(b, 0);
    // The mask has one bit per pixel with rows padded to four bytes: 16 pixels take 4 bytes, 48
    // take 8.
    const std::uint32_t mask_stride = ((w + 31) / 32) * 4;
    put32(b, w * h * 4 + mask_stride * h);
    for (int i = 0; i < 4; ++i)
        put32(b, 0);
    for (int y = static_cast<int>(h) - 1; y >= 0; --y) {  // bottom-up rows, BGRA
        const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (std::uint32_t x = 0; x < w; ++x) {
            b.push_back(static_cast<std::uint8_t>(qBlue(row[x])));
            b.push_back(static_cast<std::uint8_t>(qGreen(row[x])));
            b.push_back(static_cast<std::uint8_t>(qRed(row[x])));
            b.push_back(static_cast<std::uint8_t>(qAlpha(row[x])));
        }
    }
    b.insert(b.end(), static_cast<std::size_t>(mask_stride) * h, 0);  // alpha decides
    return b;
}

std::vector<std::uint8_t> png_entry(const QImage& img) {
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

bool write_ico(const QString& path) {
    const int sizes[] = {16, 24, 32, 48, 64, 256};
    std::vector<std::vector<std::uint8_t>> entries;
    for (int s : sizes) {
        // Each size is drawn afresh rather than scaled, so the minimum pen widths apply to the
        // small ones. PNG spares the largest about 270 kB of raw pixels.
        const QImage img = globe_image(s);
        entries.push_back(s >= 256 ? png_entry(img) : dib_entry(img));
    }
    std::vector<std::uint8_t> out;
    put16(out, 0);
    put16(out, 1);  // icon
    put16(out, static_cast<unsigned>(entries.size()));
    // Picture data starts after the 6-byte header and a 16-byte record per entry: 102 for six. The
    // first entry takes 1128 bytes, so the second starts at 1230.
    std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const int s = sizes[i];
        // Width and height have one byte each, and 0 stands for 256.
        out.push_back(static_cast<std::uint8_t>(s >= 256 ? 0 : s));
        out.push_back(static_cast<std::uint8_t>(s >= 256 ? 0 : s));
        out.push_back(0);
        out.push_back(0);
        put16(out, 1);
        put16(out, 32);
        put32(out, static_cast<std::uint32_t>(entries[i].size()));
        put32(out, offset);
        offset += static_cast<std::uint32_t>(entries[i].size());
    }
    for (const auto& e : entries)
        out.insert(out.end(), e.begin(), e.end());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const auto n =
        f.write(reinterpret_cast<const char*>(out.data()), static_cast<qint64>(out.size()));
    return n == static_cast<qint64>(out.size());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: ovn-draw-assets <assets folder>\n");
        return 2;
    }
    // This must precede the application object, which picks its platform plugin when constructed;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString dir = QString::fromLocal8Bit(argv[1]);
    bool ok = logo_image(72).save(dir + "/logo_header.png", "PNG");
    // The call stands before "&& ok" so that later pictures are still attempted after one fails.
    ok = globe_image(256).save(dir + "/OVN_GLOBE.png", "PNG") && ok;
    ok = write_ico(dir + "/OVN_GLOBE.ico") && ok;
    if (!ok) {
        std::fprintf(stderr, "could not write the pictures into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
