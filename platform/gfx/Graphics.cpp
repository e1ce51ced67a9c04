// Graphics over QPainter: the target's pixels are wrapped (not copied) in a QImage for the
// painter's lifetime. Fonts resolve through Qt's font database with a CJK fallback.
#include "platform/gfx/Graphics.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPen>
#include <cmath>
#include <map>
#include <vector>

#include "platform/gui/GuiApplication.h"

namespace {
// 96 dots per inch, so that point sizes give the same pixel sizes as on the original platform.
constexpr int kDotsPerMeter = 3780;
// The family every mapped or missing request resolves to when it is installed; otherwise
// ResolveFamily falls back to "Sans Serif".
const char16_t kCjkFamily[] = u"WenQuanYi Micro Hei";

// Copies the UTF-16 code units into a new QString, passing the length, so the view need not end in
// a null.
QString ToQ(std::u16string_view s) {
    return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}

// The QImage points at the caller's pixels, so painting writes straight into the target, which
// must outlive the image. The stride w * 4 assumes rows without padding. The resolution makes
// point sizes map to 96-dpi pixels: 3780 dots per metre times 0.0254 is about 96.
QImage Wrap(uint32_t* pixels, int w, int h, QImage::Format format) {
    QImage image(reinterpret_cast<uchar*>(pixels), w, h, w * 4, format);
    image.setDotsPerMeterX(kDotsPerMeter);
    image.setDotsPerMeterY(kDotsPerMeter);
    return image;
}

// A read-only wrap used only as a drawing source, so no resolution is set; the pixels must stay
// alive while the image is drawn.
QImage WrapConst(const uint32_t* pixels, int w, int h, QImage::Format format) {
    return QImage(reinterpret_cast<const uchar*>(pixels), w, h, w * 4, format);
}

// A 1x1 image with the same resolution as the wrapped targets, so MeasureText measures at the size
// DrawText draws. It is built once, on first use.
const QImage& MeasureDevice() {
    static const QImage device = [] {
        QImage d(1, 1, QImage::Format_ARGB32_Premultiplied);
        d.setDotsPerMeterX(kDotsPerMeter);
        d.setDotsPerMeterY(kDotsPerMeter);
        return d;
    }();
    return device;
}

// A size of zero or less becomes 9 points. Each style bit maps to one QFont flag, and the
// sans-serif hint guides Qt's choice when the family does not match exactly.
QFont BuildFont(const FontSpec& desc) {
    QFont font(ToQ(Graphics::ResolveFamily(desc.family)));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(desc.size > 0 ? desc.size : 9.0);
    font.setBold(desc.style & FontSpec::kBold);
    font.setItalic(desc.style & FontSpec::kItalic);
    font.setUnderline(desc.style & FontSpec::kUnderline);
    font.setStrikeOut(desc.style & FontSpec::kStrikeout);
    return font;
}

// Controls ask for the same few fonts on every paint; building a QFont resolves the family
// through the font database each time, so the last few are kept.
const QFont& MakeFont(const FontSpec& desc) {
    // Called before any QFont is built, because fonts need the GUI application object.
    EnsureGuiApplication();
    struct Entry {
        FontSpec desc;
        QFont font;
    };
    // The cache is per thread, so it needs no lock. The returned reference points into this vector
    // and is only valid until the next MakeFont call on the same thread adds an entry.
    static thread_local std::vector<Entry> cache;
    for (const Entry& e : cache) {
        if (e.desc.size == desc.size && e.desc.style == desc.style && e.desc.family == desc.family)
            return e.font;
    }
    // At 16 entries the oldest one is dropped. A hit does not move its entry, so eviction follows
    // insertion order.
    if (cache.size() >= 16) cache.erase(cache.begin());
    cache.push_back({desc, BuildFont(desc)});
    return cache.back().font;
}

// QColor::fromRgba takes 0xAARRGGBB as straight, not premultiplied, alpha.
QColor ToColour(uint32_t argb) {
    return QColor::fromRgba(argb);
}
QRect ToQ(const Rect& r) {
    return QRect(r.x, r.y, r.width, r.height);
}
}  // namespace

// The painter is active only when the target had pixels. depth counts the successful Save calls,
// so Restore never pops more than was pushed.
struct Graphics::Impl {
    QImage image;
    QPainter painter;
    int depth = 0;
};

// With an empty target the painter is never begun, so every drawing call finds it inactive and
// either returns or clears ok_.
Graphics::Graphics(Surface& target) : impl_(std::make_unique<Impl>()) {
    if (target.Width() <= 0 || target.Height() <= 0) {
        ok_ = false;
        return;
    }
    impl_->image = Wrap(target.Data(), target.Width(), target.Height(), QImage::Format_ARGB32_Premultiplied);
    impl_->painter.begin(&impl_->image);
}

// A Bitmap is wrapped as straight ARGB32, matching its documented pixel format, whereas a Surface
// is wrapped as premultiplied.
Graphics::Graphics(Bitmap& target) : impl_(std::make_unique<Impl>()) {
    if (target.Width() <= 0 || target.Height() <= 0) {
        ok_ = false;
        return;
    }
    impl_->image = Wrap(target.Pixels(), target.Width(), target.Height(), QImage::Format_ARGB32);
    impl_->painter.begin(&impl_->image);
}

// Ending the painter finishes its drawing into the target before the wrapped QImage is destroyed.
Graphics::~Graphics() {
    if (impl_->painter.isActive()) impl_->painter.end();
}

void Graphics::Save() {
    if (!impl_->painter.isActive()) return;
    impl_->painter.save();
    ++impl_->depth;
}

void Graphics::Restore() {
    // Save does not count on an inactive painter, so this guard also covers contexts that never
    // began.
    if (impl_->depth == 0) return;
    impl_->painter.restore();
    --impl_->depth;
}

void Graphics::IntersectClip(const Rect& r) {
    if (!impl_->painter.isActive()) return;
    // With no clip set yet, r becomes the clip as it is.
    if (impl_->painter.hasClipping()) {
        impl_->painter.setClipRect(ToQ(r), Qt::IntersectClip);
    } else {
        impl_->painter.setClipRect(ToQ(r));
    }
}

Rect Graphics::ClipBounds() const {
    const QPainter& p = impl_->painter;
    if (!p.isActive()) return {};
    // o is the current origin in device pixels, so whole is the target in current coordinates. For
    // example, after Translate(10, 5) a 100x50 target gives (-10, -5, 100, 50). The clip box is
    // rounded outward to whole pixels and cut to that rectangle.
    const QPointF o = p.transform().map(QPointF(0, 0));
    QRect whole(-static_cast<int>(o.x()), -static_cast<int>(o.y()), impl_->image.width(),
                impl_->image.height());
    if (!p.hasClipping()) return {whole.x(), whole.y(), whole.width(), whole.height()};
    const QRect c = p.clipBoundingRect().toAlignedRect() & whole;
    return {c.x(), c.y(), c.width(), c.height()};
}

void Graphics::Translate(int dx, int dy) {
    if (impl_->painter.isActive()) impl_->painter.translate(dx, dy);
}

Point Graphics::Origin() const {
    // The values are truncated to integers, which is exact as long as only the integer Translate
    // has moved the origin.
    const QPointF o = impl_->painter.transform().map(QPointF(0, 0));
    return {static_cast<int32_t>(o.x()), static_cast<int32_t>(o.y())};
}

void Graphics::FillRect(const Rect& r, uint32_t argb) {
    // The transparent and empty cases return before the activity check, so they never clear ok_.
    if ((argb >> 24) == 0 || r.IsEmpty()) return;
    if (!impl_->painter.isActive()) {
        ok_ = false;
        return;
    }
    impl_->painter.fillRect(ToQ(r), ToColour(argb));
}

void Graphics::DrawFrameRect(const Rect& r, uint32_t argb) {
    if ((argb >> 24) == 0 || r.IsEmpty()) return;
    if (!impl_->painter.isActive()) {
        ok_ = false;
        return;
    }
    // Four fills instead of a pen: exact pixels, no overlap at the corners.
    const QColor c = ToColour(argb);
    QPainter& p = impl_->painter;
    // Example: r = (0, 0, 4, 3) fills the top row y = 0 and the bottom row y = 2, each 4 pixels
    // wide, then 1-pixel sides at x = 0 and x = 3 for y = 1 only: 10 pixels, none painted twice.
    p.fillRect(QRect(r.x, r.y, r.width, 1), c);
    if (r.height > 1) p.fillRect(QRect(r.x, r.Bottom() - 1, r.width, 1), c);
    if (r.height > 2) {
        p.fillRect(QRect(r.x, r.y + 1, 1, r.height - 2), c);
        if (r.width > 1) p.fillRect(QRect(r.Right() - 1, r.y + 1, 1, r.height - 2), c);
    }
}

void Graphics::DrawLine(Point from, Point to, uint32_t argb, float width, bool dashed) {
    if ((argb >> 24) == 0) return;
    // A width of zero or less counts as a failed call.
    if (!impl_->painter.isActive() || width <= 0) {
        ok_ = false;
        return;
    }
    QPen pen(ToColour(argb));
    pen.setWidthF(width);
    pen.setCapStyle(Qt::FlatCap);
    if (dashed) pen.setStyle(Qt::DashLine);
    QPainter& p = impl_->painter;
    // The pen is set between save and restore, so it does not carry over into later text or fills.
    p.save();
    p.setPen(pen);
    // Pixel centres, so that a 1-pixel horizontal line covers exactly one row.
    p.drawLine(QPointF(from.x + 0.5, from.y + 0.5), QPointF(to.x + 0.5, to.y + 0.5));
    p.restore();
}

void Graphics::FillGradient(const Rect& r, uint32_t from, uint32_t to, bool vertical) {
    if (r.IsEmpty()) return;
    if (!impl_->painter.isActive()) {
        ok_ = false;
        return;
    }
    // The gradient runs to Bottom() or Right(), the edge just past the last pixel row or column.
    QLinearGradient g(QPointF(r.x, r.y), vertical ? QPointF(r.x, r.Bottom()) : QPointF(r.Right(), r.y));
    g.setColorAt(0, ToColour(from));
    g.setColorAt(1, ToColour(to));
    impl_->painter.fillRect(ToQ(r), QBrush(g));
}

void Graphics::DrawImage(const Bitmap& image, const Rect& dest, const Rect& src, uint8_t alpha,
                         bool useColourKey, uint32_t key) {
    if (alpha == 0 || dest.IsEmpty()) return;
    // Only src is cut to the image, not dest, so a source that sticks out is stretched over the
    // whole of dest.
    const Rect s = src.Intersect({0, 0, image.Width(), image.Height()});
    if (s.IsEmpty() || !impl_->painter.isActive()) {
        ok_ = false;
        return;
    }
    QImage source = WrapConst(image.Pixels(), image.Width(), image.Height(), QImage::Format_ARGB32);
    QRect sourceRect = ToQ(s);
    // An image with its own alpha says itself what is transparent; the key is for images without.
    if (useColourKey && !image.HasAlpha()) {
        // The wrapped pixels are const, so only the source rectangle is copied and keyed, and the
        // rectangle then moves to the copy's origin. The comparison is on all 32 bits; a decoded
        // image without alpha has alpha 0xFF, which the default key carries. Matching pixels
        // become fully transparent.
        source = source.copy(sourceRect);
        sourceRect = QRect(0, 0, s.width, s.height);
        for (int y = 0; y < source.height(); ++y) {
            auto* row = reinterpret_cast<uint32_t*>(source.scanLine(y));
            for (int x = 0; x < source.width(); ++x) {
                if (row[x] == key) row[x] = 0;
            }
        }
    }
    QPainter& p = impl_->painter;
    // Smooth filtering is turned on only when either side shrinks; enlarging keeps the default
    // nearest-pixel scaling. Afterwards the hint is set to false, not back to its earlier value.
    const bool scaled = dest.width != s.width || dest.height != s.height;
    const bool shrinking = dest.width < s.width || dest.height < s.height;
    const qreal opacity = p.opacity();
    // The factor multiplies the current opacity. For example, alpha 128 at opacity 1 gives about
    // 0.502, and the old value is put back after drawing.
    if (alpha != 255) p.setOpacity(opacity * alpha / 255.0);
    if (scaled && shrinking) p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.drawImage(ToQ(dest), source, sourceRect);
    if (scaled && shrinking) p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    if (alpha != 255) p.setOpacity(opacity);
}

void Graphics::DrawSurface(const Surface& image, const Rect& dest, const Rect& src, uint8_t alpha) {
    if (alpha == 0 || dest.IsEmpty()) return;
    const Rect s = src.Intersect({0, 0, image.Width(), image.Height()});
    if (s.IsEmpty() || !impl_->painter.isActive()) {
        ok_ = false;
        return;
    }
    const QImage source =
        WrapConst(image.Data(), image.Width(), image.Height(), QImage::Format_ARGB32_Premultiplied);
    QPainter& p = impl_->painter;
    const qreal opacity = p.opacity();
    if (alpha != 255) p.setOpacity(opacity * alpha / 255.0);
    p.drawImage(ToQ(dest), source, ToQ(s));
    if (alpha != 255) p.setOpacity(opacity);
}

void Graphics::DrawText(std::u16string_view s, const Rect& r, uint32_t argb, const FontSpec& font,
                        uint32_t flags) {
    if (s.empty() || (argb >> 24) == 0 || r.IsEmpty()) return;
    if (!impl_->painter.isActive()) {
        ok_ = false;
        return;
    }
    QPainter& p = impl_->painter;
    // The font, pen, rotation and the clip added below are all undone by the restore at the end.
    p.save();
    const QFont& qfont = MakeFont(font);
    p.setFont(qfont);
    p.setPen(ToColour(argb));
    QRectF box(r.x, r.y, r.width, r.height);
    if (flags & (text::kRotateLeft | text::kRotateRight)) {
        // Lay the text out in a box with width and height swapped, turned about the centre.
        p.translate(box.center());
        p.rotate((flags & text::kRotateLeft) ? -90 : 90);
        box = QRectF(-r.height / 2.0, -r.width / 2.0, r.height, r.width);
    }
    // kCentre wins over kRight when both are set, and kVCentre wins over kBottom.
    int align = (flags & text::kCentre)  ? Qt::AlignHCenter
                : (flags & text::kRight) ? Qt::AlignRight
                                         : Qt::AlignLeft;
    align |= (flags & text::kVCentre)  ? Qt::AlignVCenter
             : (flags & text::kBottom) ? Qt::AlignBottom
                                       : Qt::AlignTop;
    QString q = ToQ(s);
    if (flags & text::kWordWrap) {
        align |= Qt::TextWordWrap;
    } else {
        // Without word wrap, newlines become spaces so the text stays on one line. Elision
        // measures with the target's resolution against the box width, which after a rotation is
        // the rectangle's height.
        q.replace(QLatin1Char('\n'), QLatin1Char(' '));
        if (flags & text::kEllipsis) {
            const QFontMetricsF metrics(qfont, &impl_->image);
            q = metrics.elidedText(q, Qt::ElideRight, box.width());
        }
    }
    // The clip is set in the rotated coordinates, so a turned box clips correctly, and it only
    // narrows any clip already there.
    p.setClipRect(box, Qt::IntersectClip);
    p.drawText(box, align, q);
    p.restore();
}

Size Graphics::MeasureText(std::u16string_view s, const FontSpec& font) {
    if (s.empty()) return {};
    const QFontMetricsF metrics(MakeFont(font), &MeasureDevice());
    const QSizeF size = metrics.size(Qt::TextSingleLine, ToQ(s));
    // For example, a measured 37.4 x 14.2 becomes 37 x 15.
    return {static_cast<int32_t>(size.width() + 0.5), static_cast<int32_t>(std::ceil(size.height()))};
}

std::u16string Graphics::ResolveFamily(std::u16string_view family) {
    EnsureGuiApplication();
    // Results, including the one for an empty family, are cached per thread. std::less<> lets find
    // take the view without building a string.
    static thread_local std::map<std::u16string, std::u16string, std::less<>> cache;
    if (auto it = cache.find(family); it != cache.end()) return it->second;
    std::u16string resolved(family);
    // The original platform's Chinese system fonts do not exist here; everything Chinese and
    // everything missing goes to the CJK sans font, which also covers Latin text.
    static const std::u16string_view kWindowsCjk[] = {u"宋体",     u"新宋体",          u"SimSun", u"NSimSun",
                                                      u"微软雅黑", u"Microsoft YaHei", u"黑体",   u"SimHei"};
    // An empty family is treated like the Windows CJK names and always gets the fallback.
    bool mapped = family.empty();
    for (auto w : kWindowsCjk) mapped = mapped || family == w;
    if (mapped || !QFontDatabase::hasFamily(ToQ(family))) {
        // The CJK family is itself checked for installation; otherwise the generic "Sans Serif"
        // name is left to Qt to resolve.
        resolved = QFontDatabase::hasFamily(ToQ(kCjkFamily)) ? kCjkFamily : u"Sans Serif";
    }
    cache.emplace(std::u16string(family), resolved);
    return resolved;
}

#if defined(__SANITIZE_ADDRESS__)
// Fontconfig keeps blocks it never frees once fonts have been resolved, and the session-bus
// library that Qt's X11 plugin loads keeps a buffer; the leak checker of the sanitizer build is
// told so, for every program that draws text or opens a display.
extern "C" const char* __lsan_default_suppressions() {
    // The leak checker reads one suppression pattern per line.
    return "leak:libfontconfig.so\nleak:libdbus-1.so\n";
}
#endif
