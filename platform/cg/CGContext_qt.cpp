/*
 * Implements a C-style, reference-counted 2D drawing API on top of QPainter and QImage. A context
 * wraps a block of pixels, its own, the caller's or a graphics port's, and keeps one painter
 * active on it from creation until the last release. Path calls map their points through the
 * current matrix at once and store device pixels, so later matrix changes leave them in place.
 * Colours, widths and similar settings sit in a stack of states and reach the painter at drawing
 * time, while the clip lives in the painter; save and restore must therefore move both stacks
 * together. Fills, strokes and images pass through one helper that lays a shadow first, whereas
 * gradients and shadings go straight to the painter.
 */
#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>
#include <QRegion>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/cf/CFBase.h"
#include "platform/cf/CFObject.h"
#include "platform/cg/CGContext.h"
#include "platform/qd/PNGImages.h"
#include "platform/qd/QDRects.h"

// Counts colour channels without alpha. Component arrays that go with a space hold one more value:
// 2 for gray, 4 for RGB.
struct CGColorSpace : __CFObject {
    size_t components = 3;
};
// Holds the finished RGB colour. The space it was made from is neither kept nor retained, so a
// gray colour is already spread over three channels here.
struct CGColor : __CFObject {
    QColor colour;
};
// Points are stored as they were after the matrix given with each add call. They belong to no
// context until CGContextAddPath maps them through that context's matrix.
struct CGPath : __CFObject {
    QPainterPath path;
};
// Borrows the caller's bytes without copying them. The block has to stay valid until the release
// callback runs, which happens when the last reference goes.
struct CGDataProvider : __CFObject {
    void* info = nullptr;
    const void* data = nullptr;
    size_t size = 0;
    CGDataProviderReleaseDataCallback release = nullptr;
    ~CGDataProvider() override {
        if (release) release(info, data, size);
    }
};
struct CGImage : __CFObject {
    QImage image;  // ARGB32 premultiplied
    // The layout the image was made with; contexts and decoders give the default order.
    CGBitmapInfo info = kCGImageAlphaPremultipliedFirst;
};
// Stops are sorted by position, within 0 to 1, with colours already converted to RGB, so drawing
// can hand them to Qt as they are.
struct CGGradient : __CFObject {
    QGradientStops stops;
};
// Wraps a caller's callback that turns one input number into range output values. The info pointer
// is handed back through releaseInfo when the last reference goes.
struct CGFunction : __CFObject {
    void* info = nullptr;
    CGFloat domain[2] = {0, 1};
    size_t range = 0;
    CGFunctionCallbacks callbacks{};
    ~CGFunction() override {
        if (callbacks.releaseInfo) callbacks.releaseInfo(info);
    }
};
// Describes a gradient whose colours come from a function instead of a list of stops. It owns one
// reference to that function, taken in new_shading and given back in the destructor. The radii
// matter just when radial is set.
struct CGShading : __CFObject {
    bool radial = false;
    CGPoint start{}, end{};
    CGFloat r0 = 0, r1 = 0;
    size_t components = 3;
    CGFunction* function = nullptr;
    bool extendStart = false, extendEnd = false;
    ~CGShading() override {
        if (function) CFRelease(function);
    }
};

namespace {

// One level of the save/restore stack, copied whole on save. Setters write here and leave the
// painter alone; hints_on and the drawing helpers read it later. The clip is missing on purpose,
// as the painter's own save and restore carry it, and the current path is outside the state too,
// so it survives a restore.
struct GState {
    CGAffineTransform ctm{1, 0, 0, 1, 0, 0};
    QColor fill{0, 0, 0};
    QColor stroke{0, 0, 0};
    qreal alpha = 1;
    qreal lineWidth = 1;
    Qt::PenCapStyle cap = Qt::FlatCap;
    Qt::PenJoinStyle join = Qt::MiterJoin;
    qreal miter = 10;
    std::vector<qreal> dashes;
    qreal dashPhase = 0;
    bool antialias = true;
    bool allowsAntialias = true;
    CGInterpolationQuality interpolation = kCGInterpolationDefault;
    QPainter::CompositionMode composition = QPainter::CompositionMode_SourceOver;
    // A shadow under what is drawn, when its colour shows: offset in device pixels (y up, as
    // the base space has it), blurred.
    QColor shadow{0, 0, 0, 0};
    CGSize shadowOffset{0, 0};
    CGFloat shadowBlur = 0;
};

// Both types treat points as row vectors and list the six numbers in the same order, so the values
// pass straight across without transposing.
QTransform qt(const CGAffineTransform& t) { return QTransform(t.a, t.b, t.c, t.d, t.tx, t.ty); }

// Clamping comes first because Qt rejects ordinary RGB components outside 0 to 1 instead of
// limiting them. A red of 1.2 thus becomes full red.
QColor colour_of(CGFloat r, CGFloat g, CGFloat b, CGFloat a) {
    QColor c;
    c.setRgbF(float(std::clamp(r, 0.0, 1.0)), float(std::clamp(g, 0.0, 1.0)),
              float(std::clamp(b, 0.0, 1.0)), float(std::clamp(a, 0.0, 1.0)));
    return c;
}

// Reads components + 1 values from v, the last being alpha: {0.5, 1} for gray gives an opaque
// mid-gray, and other spaces read four numbers. The caller must supply that many.
QColor colour_from(size_t components, const CGFloat* v) {
    if (components == 1) return colour_of(v[0], v[0], v[0], v[1]);
    return colour_of(v[0], v[1], v[2], v[3]);
}

// The QImage layout of a bitmap info, or Invalid.
QImage::Format format_of(size_t bpc, size_t components, CGBitmapInfo info) {
    if (bpc != 8) return QImage::Format_Invalid;
    const CGBitmapInfo alpha = info & kCGBitmapAlphaInfoMask, order = info & kCGBitmapByteOrderMask;
    // Tested before the component count, so a mask can be made with no colour space at all, where
    // the count arrives as 0.
    if (alpha == kCGImageAlphaOnly) return QImage::Format_Alpha8;
    if (components == 1) return alpha == kCGImageAlphaNone ? QImage::Format_Grayscale8
                                                           : QImage::Format_Invalid;
    if (components != 3) return QImage::Format_Invalid;
    // Qt's ARGB32 family is defined as a 32-bit word with alpha in the top byte, which matches
    // alpha first in little-endian order. The RGBA8888 family is defined by bytes in memory, so
    // alpha-last layouts are matched below for the other orders.
    if (order == kCGBitmapByteOrder32Little) {
        if (alpha == kCGImageAlphaPremultipliedFirst) return QImage::Format_ARGB32_Premultiplied;
        if (alpha == kCGImageAlphaFirst) return QImage::Format_ARGB32;
        if (alpha == kCGImageAlphaNoneSkipFirst) return QImage::Format_RGB32;
        return QImage::Format_Invalid;
    }
    if (alpha == kCGImageAlphaPremultipliedLast) return QImage::Format_RGBA8888_Premultiplied;
    if (alpha == kCGImageAlphaLast) return QImage::Format_RGBA8888;
    if (alpha == kCGImageAlphaNoneSkipLast) return QImage::Format_RGBX8888;
    return QImage::Format_Invalid;
}

// A picture of its own: converting to the format an image has already hands back the same
// pixels, which may be the caller's memory or a context's, still changing.
QImage own_premultiplied(const QImage& from) {
    if (from.format() == QImage::Format_ARGB32_Premultiplied) return from.copy();
    return from.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Holds for the formats format_of can return: two with a single byte, the rest with four. Row
// lengths and size checks are built on it, so a new format there needs an entry here.
int bytes_per_pixel(QImage::Format f) {
    return (f == QImage::Format_Alpha8 || f == QImage::Format_Grayscale8) ? 1 : 4;
}

}  // namespace

// Ties a painter to the pixels it draws on. The image may point into own or into memory that
// belongs to someone else, and it never frees that memory. The painter keeps a pointer to the
// image member, so the image has to be in its final place before begin and must outlive the
// painting.
struct CGContext : __CFObject {
    QImage image;
    std::vector<uchar> own;
    QPainter painter;
    CGAffineTransform base{1, 0, 0, 1, 0, 0};  // user space at identity to device pixels
    // Starts with one state and CGContextRestoreGState refuses to pop the last one, so g() always
    // has an element to return.
    std::vector<GState> stack{GState{}};
    QPainterPath path;  // device pixels
    bool hasPoint = false;
    ~CGContext() override {
        if (painter.isActive()) painter.end();
    }
    GState& g() { return stack.back(); }
    // The state's matrix applies first and base second. In a plain bitmap 100 pixels high, base
    // turns user y = 10 into device y = 90; with a state scale of 2 the same point lands at 80.
    CGAffineTransform ctm() { return CGAffineTransformConcat(g().ctm, base); }
    QPointF dev(CGFloat x, CGFloat y) {
        const CGPoint p = CGPointApplyAffineTransform(CGPoint{x, y}, ctm());
        return QPointF(p.x, p.y);
    }
    void hints() { hints_on(painter); }
    // Copies the state's settings to a given painter: the context's own or the temporary one that
    // shadowed opens on a layer. It must run before each drawing step, since setters don't touch
    // the painter. Antialiasing needs both of its flags on. State alpha becomes the painter's
    // opacity and multiplies the colour's alpha, so 0.5 with 0.5 gives a quarter.
    void hints_on(QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing, g().antialias && g().allowsAntialias);
        p.setRenderHint(QPainter::SmoothPixmapTransform, g().interpolation != kCGInterpolationNone);
        p.setOpacity(g().alpha);
        p.setCompositionMode(g().composition);
    }
    // The flag is cleared with the path, so the next line or curve starts afresh instead of
    // joining the old end point.
    void endPath() {
        path = QPainterPath();
        hasPoint = false;
    }
};

namespace {

// A Gaussian blur of an alpha channel, standard deviation radius / 2, in place.
void blur_alpha(std::vector<float>& a, int w, int h, CGFloat radius) {
    const double sigma = radius / 2;
    // A zero radius leaves the channel as it is, which gives a sharp shadow, and it avoids
    // dividing by a zero sigma below.
    if (sigma <= 0 || w <= 0 || h <= 0) return;
    // Three standard deviations hold nearly the whole bell curve. A radius of 8 gives sigma 4, a
    // reach of 12 and 25 weights.
    const int reach = int(std::ceil(3 * sigma));
    std::vector<float> k(size_t(2 * reach + 1));
    float sum = 0;
    for (int i = -reach; i <= reach; ++i)
        sum += k[size_t(i + reach)] = float(std::exp(-0.5 * i * i / (sigma * sigma)));
    // Scaled to add up to 1, so the inside of a large opaque shape keeps its full coverage after
    // blurring.
    for (float& v : k) v /= sum;
    std::vector<float> tmp(a.size());
    // A two-dimensional Gaussian splits into a pass along rows and one along columns, so the cost
    // per pixel grows with the reach and not with its square. The first pass writes to tmp,
    // because later pixels in the row still need the unblurred values. Samples beyond the edge
    // count as zero, so the caller has to leave a margin.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float acc = 0;
            for (int i = -reach; i <= reach; ++i) {
                const int xx = x + i;
                if (xx >= 0 && xx < w)
                    acc += k[size_t(i + reach)] * a[size_t(y) * size_t(w) + size_t(xx)];
            }
            tmp[size_t(y) * size_t(w) + size_t(x)] = acc;
        }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float acc = 0;
            for (int i = -reach; i <= reach; ++i) {
                const int yy = y + i;
                if (yy >= 0 && yy < h)
                    acc += k[size_t(i + reach)] * tmp[size_t(yy) * size_t(w) + size_t(x)];
            }
            a[size_t(y) * size_t(w) + size_t(x)] = acc;
        }
}

// Draws with the state's shadow first, when it has one: the drawing's coverage, blurred,
// offset and in the shadow's colour, under the drawing itself.
template <class Draw>
void shadowed(CGContext* c, Draw&& draw) {
    const GState& g = c->g();
    // With a visible shadow, draw runs twice: once on a transparent layer to find the coverage,
    // then on the real painter. It must therefore set transform and hints on the painter it is
    // given and have no side effects that matter when repeated. The layer's painter has no clip,
    // so parts outside the clip still cast a shadow into it; the clip acts when the shade is
    // drawn.
    if (g.shadow.alpha() > 0) {
        const int w = c->image.width(), h = c->image.height();
        QImage layer(w, h, QImage::Format_ARGB32_Premultiplied);
        layer.fill(Qt::transparent);
        {
            QPainter lp(&layer);
            draw(lp);
        }
        // One pixel more than the reach blur_alpha uses, which is three times half the radius. A
        // blur of 8 gives 13 here against 12 there, so the halo fades out inside the area.
        const int reach = int(std::ceil(1.5 * g.shadowBlur)) + 1;
        const int dx = int(std::lround(g.shadowOffset.width));
        // Shadow offsets count y upwards and image rows go down, hence the sign: an offset height
        // of 3 moves the shade up three rows. Offsets are rounded to whole pixels and aren't
        // affected by the current matrix.
        const int dy = int(std::lround(-g.shadowOffset.height));
        // The shadow's area: the layer's drawn pixels grown by the blur's reach.
        QRect used;
        for (int y = 0; y < h; ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(layer.constScanLine(y));
            for (int x = 0; x < w; ++x)
                if (qAlpha(row[x])) used |= QRect(x, y, 1, 1);
        }
        if (!used.isEmpty()) {
            // Limits the blur to the part that was drawn, so a small shape on a large bitmap stays
            // cheap. The grown area can stick out of the layer, which is why pixels are tested
            // against its rectangle before they are read.
            const QRect area = used.adjusted(-reach, -reach, reach, reach);
            std::vector<float> a(size_t(area.width()) * size_t(area.height()), 0);
            for (int y = 0; y < area.height(); ++y)
                for (int x = 0; x < area.width(); ++x) {
                    const QPoint p(area.x() + x, area.y() + y);
                    if (layer.rect().contains(p))
                        a[size_t(y) * size_t(area.width()) + size_t(x)] =
                            qAlpha(layer.pixel(p)) / 255.0f;
                }
            blur_alpha(a, area.width(), area.height(), g.shadowBlur);
            QImage shade(area.size(), QImage::Format_ARGB32_Premultiplied);
            const float sa = float(g.shadow.alphaF());
            for (int y = 0; y < area.height(); ++y) {
                auto* row = reinterpret_cast<QRgb*>(shade.scanLine(y));
                for (int x = 0; x < area.width(); ++x) {
                    // Blurred coverage times the shadow colour's alpha. Full coverage under a
                    // shadow alpha of 85 gives k = 1/3 and a pixel alpha of 85.
                    const float k = std::clamp(a[size_t(y) * size_t(area.width()) + size_t(x)] * sa,
                                               0.0f, 1.0f);
                    const int al = int(std::lround(k * 255));
                    // The shade is premultiplied, so colour channels are scaled by the pixel's
                    // alpha: red 200 at alpha 128 is stored as 100.
                    row[x] = qRgba(int(std::lround(g.shadow.red() * al / 255.0)),
                                   int(std::lround(g.shadow.green() * al / 255.0)),
                                   int(std::lround(g.shadow.blue() * al / 255.0)), al);
                }
            }
            // The shade is already in device pixels, so the user matrix must not apply to it
            // again. The drawing itself follows below and covers the part beneath it.
            c->painter.setTransform(QTransform());
            c->hints();
            c->painter.drawImage(area.topLeft() + QPoint(dx, dy), shade);
        }
    }
    draw(c->painter);
}

// Fails on a null image or when Qt can't paint on it. Callers then release the context, which
// frees its memory with it.
bool begin(CGContext* c) {
    if (c->image.isNull() || !c->painter.begin(&c->image)) return false;
    c->hints();
    return true;
}

// A user-space point of the context's current path is needed before lines and curves.
void ensure_point(CGContext* c, QPointF at) {
    // The point passed in is already in device pixels. Without this, Qt would start the first line
    // or curve from (0, 0).
    if (!c->hasPoint) {
        c->path.moveTo(at);
        c->hasPoint = true;
    }
}

// Takes the path by value because the fill rule is stored in the path itself; the caller's copy
// keeps its own rule. The points are device pixels, so the painter's transform is reset to
// identity before filling.
void fill_device_path(CGContext* c, QPainterPath path, Qt::FillRule rule, const QColor& colour) {
    path.setFillRule(rule);
    shadowed(c, [&](QPainter& p) {
        p.setTransform(QTransform());
        c->hints_on(p);
        p.fillPath(path, colour);
    });
}

void stroke_device_path(CGContext* c, const QPainterPath& path) {
    const CGAffineTransform m = c->ctm();
    // A matrix that squashes the plane to a line or point has no inverse, so nothing is stroked.
    if (m.a * m.d - m.b * m.c == 0) return;
    const QTransform t = qt(m);
    const QPainterPath user = t.inverted().map(path);
    QPen pen(c->g().stroke, c->g().lineWidth, Qt::SolidLine, c->g().cap, c->g().join);
    pen.setMiterLimit(c->g().miter);
    // Qt measures dashes in pen widths, so lengths are divided by the width: {6, 3} with width 2
    // becomes {3, 1.5}, and a phase of 4 becomes 2. At zero width the division is impossible and
    // the line stays solid. Zero lengths are lifted to 0.001 so that each entry stays positive.
    if (!c->g().dashes.empty() && c->g().lineWidth > 0) {
        QVector<qreal> pattern;
        for (qreal d : c->g().dashes) pattern.push_back(std::max<qreal>(d, 1e-3) / c->g().lineWidth);
        // Qt expects dash and gap in pairs. An odd list is repeated once, so {4} becomes {4, 4}
        // and {1, 2, 3} becomes {1, 2, 3, 1, 2, 3}.
        if (pattern.size() % 2) pattern += pattern;
        pen.setDashPattern(pattern);
        pen.setDashOffset(c->g().dashPhase / c->g().lineWidth);
    }
    shadowed(c, [&](QPainter& p) {
        p.setTransform(t);
        c->hints_on(p);
        p.strokePath(user, pen);
        p.setTransform(QTransform());
    });
}

// Cubic pieces of an arc in user space, appended through the context's transform.
void add_arc(CGContext* c, QPainterPath& path, bool& hasPoint, const CGAffineTransform& m,
             CGFloat x, CGFloat y, CGFloat r, CGFloat a0, CGFloat a1, bool clockwise) {
    // Brings the sweep to the asked direction, with one full turn at most. Counterclockwise from
    // 270 to 0 degrees starts as -270 and becomes +90; clockwise from 0 to 90 degrees becomes
    // -270. Directions are judged in user space, so they look mirrored where y points down. The
    // context pointer isn't used, and CGPathAddArc passes null for it.
    CGFloat sweep = a1 - a0;
    if (!clockwise) {
        while (sweep < 0) sweep += 2 * M_PI;
        if (sweep > 2 * M_PI) sweep = 2 * M_PI;
    } else {
        while (sweep > 0) sweep -= 2 * M_PI;
        if (sweep < -2 * M_PI) sweep = -2 * M_PI;
    }
    auto map = [&](CGFloat px, CGFloat py) {
        const CGPoint p = CGPointApplyAffineTransform(CGPoint{px, py}, m);
        return QPointF(p.x, p.y);
    };
    const QPointF first = map(x + r * std::cos(a0), y + r * std::sin(a0));
    // An arc added to a path in progress is joined to it by a straight line. The flag is a
    // reference, so the owner learns that a current point now exists.
    if (hasPoint)
        path.lineTo(first);
    else
        path.moveTo(first), hasPoint = true;
    // A cubic follows a circle closely for up to a quarter turn, so the sweep is cut into pieces
    // no larger than that: 270 degrees gives 3. The tiny subtraction stops a rounding error in an
    // exact quarter from adding another piece.
    const int pieces = std::max(1, int(std::ceil(std::fabs(sweep) / (M_PI / 2) - 1e-9)));
    const CGFloat step = sweep / pieces;
    // Control point distance, as a share of the radius, for a piece of this angle; about 0.5523
    // for a quarter. It takes the sign of the step, so the same formulas serve both directions.
    const CGFloat k = 4.0 / 3.0 * std::tan(step / 4);
    CGFloat a = a0;
    for (int i = 0; i < pieces; ++i) {
        const CGFloat b = a + step;
        const CGFloat ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
        // Mapping the control points is enough, since an affine map of a Bézier curve is the curve
        // of its mapped points.
        path.cubicTo(map(x + r * (ca - k * sa), y + r * (sa + k * ca)),
                     map(x + r * (cb + k * sb), y + r * (sb - k * cb)), map(x + r * cb, y + r * sb));
        a = b;
    }
    (void)c;
}

// Builds a closed subpath of four quarter curves from the rightmost point, with the same control
// distance that add_arc computes for 90 degrees. The rectangle is standardized first, so negative
// sizes describe the same ellipse.
void add_ellipse(QPainterPath& path, const CGAffineTransform& m, CGRect r) {
    r = CGRectStandardize(r);
    const CGFloat cx = CGRectGetMidX(r), cy = CGRectGetMidY(r);
    const CGFloat rx = r.size.width / 2, ry = r.size.height / 2, k = 0.5522847498;
    auto map = [&](CGFloat px, CGFloat py) {
        const CGPoint p = CGPointApplyAffineTransform(CGPoint{px, py}, m);
        return QPointF(p.x, p.y);
    };
    path.moveTo(map(cx + rx, cy));
    path.cubicTo(map(cx + rx, cy + k * ry), map(cx + k * rx, cy + ry), map(cx, cy + ry));
    path.cubicTo(map(cx - k * rx, cy + ry), map(cx - rx, cy + k * ry), map(cx - rx, cy));
    path.cubicTo(map(cx - rx, cy - k * ry), map(cx - k * rx, cy - ry), map(cx, cy - ry));
    path.cubicTo(map(cx + k * rx, cy - ry), map(cx + rx, cy - k * ry), map(cx + rx, cy));
    path.closeSubpath();
}

// Maps each corner separately, so under rotation or skew the result is a parallelogram and not an
// upright box. A negative width or height simply reaches the other way from the origin.
void add_rect(QPainterPath& path, const CGAffineTransform& m, CGRect r) {
    auto map = [&](CGFloat px, CGFloat py) {
        const CGPoint p = CGPointApplyAffineTransform(CGPoint{px, py}, m);
        return QPointF(p.x, p.y);
    };
    const CGFloat x0 = r.origin.x, y0 = r.origin.y, x1 = x0 + r.size.width, y1 = y0 + r.size.height;
    path.moveTo(map(x0, y0));
    path.lineTo(map(x1, y0));
    path.lineTo(map(x1, y1));
    path.lineTo(map(x0, y1));
    path.closeSubpath();
}

// Null passes through, and the same pointer comes back, so the public retain functions can return
// the result directly.
template <class T>
T* retain(T* o) {
    if (o) ++o->retainCount;
    return o;
}
// Deletes through the concrete type when the count reaches zero, which runs the destructors above
// and their release callbacks. Null is ignored.
template <class T>
void release(T* o) {
    if (o && --o->retainCount == 0) delete o;
}

// Moving the vector keeps its heap block in place, so an image that already points into own stays
// valid. Painting isn't started here: the callers set base and then call begin.
CGContext* new_context(QImage image, std::vector<uchar> own) {
    auto* c = new CGContext;
    c->own = std::move(own);
    c->image = std::move(image);
    return c;
}

OSStatus begin_port_context(CGrafPtr port, CGContextRef* out, bool flipped) {
    if (!out) return paramErr;
    *out = nullptr;
    // Just 32-bit pixel maps with an address are accepted. The output was cleared beforehand, so a
    // refused call leaves the caller with null.
    if (!port || !port->portPixMap || !*port->portPixMap || !(*port->portPixMap)->baseAddr ||
        (*port->portPixMap)->pixelSize != 32)
        return paramErr;
    const PixMap* pm = *port->portPixMap;
    const int w = pm->bounds.right - pm->bounds.left, h = pm->bounds.bottom - pm->bounds.top;
    if (w <= 0 || h <= 0) return paramErr;
    // Wraps the port's pixels without copying, so drawing shows up there directly and the pixel
    // map must outlive the context. The row length is masked because the field carries flag bits
    // as well.
    QImage image(reinterpret_cast<uchar*>(pm->baseAddr), w, h, pm->rowBytes & kPixMapRowBytesMask,
                 port->alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    CGContext* c = new_context(std::move(image), {});
    // The port's rectangle may start inside its pixel map. With map bounds from left -10 and a
    // port rectangle from left 0, user x = 0 is pixel column 10. Flipped contexts put the origin
    // at the port's top with y down; the others put it at the bottom with y up.
    const CGFloat dx = port->portRect.left - pm->bounds.left;
    if (flipped)
        c->base = CGAffineTransform{1, 0, 0, 1, dx, CGFloat(port->portRect.top - pm->bounds.top)};
    else
        c->base = CGAffineTransform{1, 0, 0, -1, dx, CGFloat(port->portRect.bottom - pm->bounds.top)};
    if (!begin(c)) {
        release(c);
        return paramErr;
    }
    // The clip is the overlap of the pixel map's bounds, the port's clip region and its visible
    // region, moved from the port's coordinates to pixels. It is taken once, so later changes to
    // those regions don't reach this context. User clips intersect with it and can't widen it.
    QRegion allowed;
    RgnHandle where = NewRgn();
    RectRgn(where, &pm->bounds);
    if (port->clipRgn) SectRgn(where, port->clipRgn, where);
    if (port->visRgn) SectRgn(where, port->visRgn, where);
    for (const Rect& r : (*where)->rects)
        allowed += QRect(r.left - pm->bounds.left, r.top - pm->bounds.top, r.right - r.left,
                         r.bottom - r.top);
    DisposeRgn(where);
    c->painter.setClipRegion(allowed);
    *out = c;
    return noErr;
}

// The gradient drawn over the whole clip in user space: along start→end (linear) or between
// two circles (radial), optionally extended past its ends.
void draw_gradient(CGContext* c, const QGradientStops& stops, bool radial, CGPoint s, CGFloat r0,
                   CGPoint e, CGFloat r1, bool before, bool after) {
    if (stops.isEmpty()) return;
    const CGAffineTransform m = c->ctm();
    // The device rectangle is mapped back through the inverse below, so a matrix without one draws
    // nothing.
    if (m.a * m.d - m.b * m.c == 0) return;
    const QTransform t = qt(m);
    c->painter.setTransform(t);
    c->hints();
    // Far enough to cover any device pixel from user space.
    const QRectF dev = t.inverted().mapRect(QRectF(0, 0, c->image.width(), c->image.height()));
    // A length larger than the visible area plus its distance from the start point, so a shape
    // that reaches this far covers each device pixel however the matrix turns or scales. The added
    // 1 keeps it above zero.
    const qreal far = 4 * (std::hypot(dev.width(), dev.height()) +
                           std::hypot(dev.center().x() - s.x, dev.center().y() - s.y) + 1);
    QPainterPath area;
    if (!radial) {
        const qreal dx = e.x - s.x, dy = e.y - s.y, len = std::hypot(dx, dy);
        // Start and end at one point give no direction to run along, and dividing by the length
        // would fail. The transform is reset before leaving.
        if (len == 0) {
            c->painter.setTransform(QTransform());
            return;
        }
        const qreal ux = dx / len, uy = dy / len, px = -uy * far, py = ux * far;
        // The band stretches along the axis from a to b and far to both sides. From (0, 0) to
        // (100, 0) without extension it covers x from 0 to 100; extending past the end makes it
        // 100 + far. Qt pads with the end colours there, so leaving out the extension has to be
        // done by the shape.
        const qreal a = before ? -far : 0, b = after ? len + far : len;
        QPolygonF band;
        band << QPointF(s.x + ux * a + px, s.y + uy * a + py)
             << QPointF(s.x + ux * b + px, s.y + uy * b + py)
             << QPointF(s.x + ux * b - px, s.y + uy * b - py)
             << QPointF(s.x + ux * a - px, s.y + uy * a - py);
        area.addPolygon(band);
        QLinearGradient grad(QPointF(s.x, s.y), QPointF(e.x, e.y));
        grad.setStops(stops);
        c->painter.fillPath(area, grad);
    } else {
        // Extension past the end circle fills the whole region, otherwise the end circle bounds
        // it. Without extension before the start, the start circle is cut out, since Qt would
        // paint its inside with the first colour.
        if (after)
            area.addRect(dev.adjusted(-far, -far, far, far));
        else
            area.addEllipse(QPointF(e.x, e.y), r1, r1);
        if (!before && r0 > 0) {
            QPainterPath hole;
            hole.addEllipse(QPointF(s.x, s.y), r0, r0);
            area = area.subtracted(hole);
        }
        QRadialGradient grad(QPointF(e.x, e.y), r1, QPointF(s.x, s.y), r0);
        grad.setStops(stops);
        c->painter.fillPath(area, grad);
    }
    c->painter.setTransform(QTransform());
}

}  // namespace

// ---- colour spaces and colours

CGColorSpaceRef CGColorSpaceCreateDeviceRGB() { return new CGColorSpace; }
CGColorSpaceRef CGColorSpaceCreateDeviceGray() {
    auto* s = new CGColorSpace;
    s->components = 1;
    return s;
}
CGColorSpaceRef CGColorSpaceRetain(CGColorSpaceRef s) { return retain(s); }
void CGColorSpaceRelease(CGColorSpaceRef s) { release(s); }
size_t CGColorSpaceGetNumberOfComponents(CGColorSpaceRef s) { return s ? s->components : 0; }

// Reads one value more than the space has components, the extra one being alpha. A null space or
// array gives null.
CGColorRef CGColorCreate(CGColorSpaceRef space, const CGFloat* components) {
    if (!space || !components) return nullptr;
    auto* c = new CGColor;
    c->colour = colour_from(space->components, components);
    return c;
}
CGColorRef CGColorRetain(CGColorRef c) { return retain(c); }
void CGColorRelease(CGColorRef c) { release(c); }

// ---- contexts

CGContextRef CGBitmapContextCreate(void* data, size_t width, size_t height,
                                   size_t bitsPerComponent, size_t bytesPerRow,
                                   CGColorSpaceRef space, CGBitmapInfo info) {
    // A null space counts as zero components, which format_of accepts for alpha-only bitmaps and
    // refuses for the rest.
    const size_t components = space ? space->components : 0;
    const QImage::Format f = format_of(bitsPerComponent, components, info);
    if (f == QImage::Format_Invalid || width == 0 || height == 0 || width > 32767 ||
        height > 32767)
        return nullptr;
    // A row length of 0 means tightly packed, but just when the context allocates the memory
    // itself; with caller's memory a length is required. An RGBA bitmap 10 pixels wide needs at
    // least 40 bytes per row.
    const size_t minimum = width * size_t(bytes_per_pixel(f));
    if (bytesPerRow == 0 && !data) bytesPerRow = minimum;
    if (bytesPerRow < minimum) return nullptr;
    std::vector<uchar> own;
    if (!data) {
        // New memory starts at zero, which is transparent in formats with alpha. A caller's block
        // is left as it is, and drawing adds to what it holds.
        own.assign(bytesPerRow * height, 0);
        data = own.data();
    }
    QImage image(static_cast<uchar*>(data), int(width), int(height), qsizetype(bytesPerRow), f);
    CGContext* c = new_context(std::move(image), std::move(own));
    // Rows are stored from the top down while user space counts up from the bottom, so user y = 0
    // maps to the lower edge at height.
    c->base = CGAffineTransform{1, 0, 0, -1, 0, CGFloat(height)};
    if (!begin(c)) {
        release(c);
        return nullptr;
    }
    return c;
}

// Points at the live pixels, not a copy. When the context allocated them itself, the pointer is
// good just as long as the context.
void* CGBitmapContextGetData(CGContextRef c) { return c ? c->image.bits() : nullptr; }
size_t CGBitmapContextGetWidth(CGContextRef c) { return c ? size_t(c->image.width()) : 0; }
size_t CGBitmapContextGetHeight(CGContextRef c) { return c ? size_t(c->image.height()) : 0; }
size_t CGBitmapContextGetBytesPerRow(CGContextRef c) {
    return c ? size_t(c->image.bytesPerLine()) : 0;
}

// Takes a snapshot: later drawing doesn't change the image. The result is premultiplied ARGB
// whatever the context's format, which is why info stays at its default.
CGImageRef CGBitmapContextCreateImage(CGContextRef c) {
    if (!c || c->image.isNull()) return nullptr;
    auto* img = new CGImage;
    img->image = own_premultiplied(c->image);
    return img;
}

OSStatus QDBeginCGContext(CGrafPtr port, CGContextRef* c) { return begin_port_context(port, c, false); }
OSStatus QDBeginFlippedCGContext(CGrafPtr port, CGContextRef* c) {
    return begin_port_context(port, c, true);
}
// Gives up the caller's reference and clears the pointer. Painting ends when the last reference
// goes, so a context that was also retained elsewhere stays active. The port argument isn't
// needed.
OSStatus QDEndCGContext(CGrafPtr, CGContextRef* c) {
    if (!c) return paramErr;
    CGContextRelease(*c);
    *c = nullptr;
    return noErr;
}

CGContextRef CGContextRetain(CGContextRef c) { return retain(c); }
void CGContextRelease(CGContextRef c) { release(c); }
// Nothing is queued here: the painter writes to the image memory as it draws, so flushing and
// synchronizing have no work to do.
void CGContextFlush(CGContextRef) {}
void CGContextSynchronize(CGContextRef) {}

// ---- state

void CGContextSaveGState(CGContextRef c) {
    if (!c) return;
    // The painter's stack saves the clip and the other stack saves the rest, so the two must grow
    // and shrink together.
    c->painter.save();
    c->stack.push_back(c->g());
}
void CGContextRestoreGState(CGContextRef c) {
    // An unmatched restore is ignored. Popping the first state would leave g() without an element
    // and put the two stacks out of step.
    if (!c || c->stack.size() < 2) return;
    c->painter.restore();
    c->stack.pop_back();
    // The painter comes back with the settings it had at the save, which may be older than the
    // state's. If alpha was set and then saved with no drawing in between, the painter never saw
    // it, so the settings are sent again.
    c->hints();
}
// The new step goes in front of the existing matrix, so it acts in the current user space. A
// translate by 10 followed by a scale of 2 sends x = 1 to 12, not 22. Points already in the path
// don't move.
void CGContextTranslateCTM(CGContextRef c, CGFloat tx, CGFloat ty) {
    if (c) c->g().ctm = CGAffineTransformTranslate(c->g().ctm, tx, ty);
}
void CGContextScaleCTM(CGContextRef c, CGFloat sx, CGFloat sy) {
    if (c) c->g().ctm = CGAffineTransformScale(c->g().ctm, sx, sy);
}
void CGContextRotateCTM(CGContextRef c, CGFloat radians) {
    if (c) c->g().ctm = CGAffineTransformRotate(c->g().ctm, radians);
}
void CGContextConcatCTM(CGContextRef c, CGAffineTransform t) {
    // The argument order matters: t applies first and the present matrix second, in line with the
    // translate, scale and rotate calls.
    if (c) c->g().ctm = CGAffineTransformConcat(t, c->g().ctm);
}
// Includes base, so a fresh bitmap context 100 high returns a matrix with a y scale of -1 and a y
// offset of 100, not the identity.
CGAffineTransform CGContextGetCTM(CGContextRef c) {
    return c ? c->ctm() : CGAffineTransformIdentity;
}

void CGContextSetRGBFillColor(CGContextRef c, CGFloat r, CGFloat g, CGFloat b, CGFloat a) {
    if (c) c->g().fill = colour_of(r, g, b, a);
}
void CGContextSetRGBStrokeColor(CGContextRef c, CGFloat r, CGFloat g, CGFloat b, CGFloat a) {
    if (c) c->g().stroke = colour_of(r, g, b, a);
}
void CGContextSetGrayFillColor(CGContextRef c, CGFloat gray, CGFloat a) {
    if (c) c->g().fill = colour_of(gray, gray, gray, a);
}
void CGContextSetGrayStrokeColor(CGContextRef c, CGFloat gray, CGFloat a) {
    if (c) c->g().stroke = colour_of(gray, gray, gray, a);
}
void CGContextSetFillColorWithColor(CGContextRef c, CGColorRef color) {
    // A null colour leaves the previous one in force.
    if (c && color) c->g().fill = color->colour;
}
void CGContextSetStrokeColorWithColor(CGContextRef c, CGColorRef color) {
    if (c && color) c->g().stroke = color->colour;
}
void CGContextSetShadowWithColor(CGContextRef c, CGSize offset, CGFloat blur, CGColorRef color) {
    if (!c) return;
    c->g().shadowOffset = offset;
    // Finiteness is tested first because clamping passes NaN through. The upper limit bounds the
    // work: a blur of 256 already means 769 weights per pixel and pass in blur_alpha.
    c->g().shadowBlur = std::isfinite(blur) ? std::clamp(blur, 0.0, 256.0) : 0.0;
    // No colour means a fully transparent shadow, which shadowed skips. That is how a caller turns
    // shadows off.
    c->g().shadow = color ? color->colour : QColor(0, 0, 0, 0);
}
void CGContextSetShadow(CGContextRef c, CGSize offset, CGFloat blur) {
    if (!c) return;
    c->g().shadowOffset = offset;
    c->g().shadowBlur = std::isfinite(blur) ? std::clamp(blur, 0.0, 256.0) : 0.0;
    c->g().shadow = QColor(0, 0, 0, 85);  // black at a third
}
void CGContextSetAlpha(CGContextRef c, CGFloat a) {
    if (c) c->g().alpha = std::clamp(a, 0.0, 1.0);
}
void CGContextSetLineWidth(CGContextRef c, CGFloat width) {
    // Negative widths become 0, which Qt draws as a line one device pixel wide whatever the
    // matrix.
    if (c) c->g().lineWidth = std::max(0.0, width);
}
void CGContextSetLineCap(CGContextRef c, CGLineCap cap) {
    if (c)
        c->g().cap = cap == kCGLineCapRound    ? Qt::RoundCap
                     : cap == kCGLineCapSquare ? Qt::SquareCap
                                               : Qt::FlatCap;
}
void CGContextSetLineJoin(CGContextRef c, CGLineJoin join) {
    if (c)
        c->g().join = join == kCGLineJoinRound    ? Qt::RoundJoin
                      : join == kCGLineJoinBevel ? Qt::BevelJoin
                                                 : Qt::SvgMiterJoin;
}
void CGContextSetMiterLimit(CGContextRef c, CGFloat limit) {
    if (c) c->g().miter = limit;
}
void CGContextSetLineDash(CGContextRef c, CGFloat phase, const CGFloat* lengths, size_t count) {
    if (!c) return;
    // Null lengths or a zero count give an empty list, which returns to solid lines. The lengths
    // are copied, so the caller's array isn't needed afterwards.
    c->g().dashes.assign(lengths, lengths + (lengths ? count : 0));
    c->g().dashPhase = phase;
}
void CGContextSetShouldAntialias(CGContextRef c, bool on) {
    if (c) c->g().antialias = on;
}
void CGContextSetAllowsAntialiasing(CGContextRef c, bool on) {
    if (c) c->g().allowsAntialias = on;
}
void CGContextSetInterpolationQuality(CGContextRef c, CGInterpolationQuality q) {
    if (c) c->g().interpolation = q;
}
void CGContextSetBlendMode(CGContextRef c, CGBlendMode mode) {
    if (!c) return;
    // The normal mode and any mode not listed fall back to plain source-over drawing. The choice
    // reaches the painter at the next hints call.
    QPainter::CompositionMode m = QPainter::CompositionMode_SourceOver;
    switch (mode) {
        case kCGBlendModeMultiply: m = QPainter::CompositionMode_Multiply; break;
        case kCGBlendModeScreen: m = QPainter::CompositionMode_Screen; break;
        case kCGBlendModeOverlay: m = QPainter::CompositionMode_Overlay; break;
        case kCGBlendModeDarken: m = QPainter::CompositionMode_Darken; break;
        case kCGBlendModeLighten: m = QPainter::CompositionMode_Lighten; break;
        case kCGBlendModeClear: m = QPainter::CompositionMode_Clear; break;
        case kCGBlendModeCopy: m = QPainter::CompositionMode_Source; break;
        case kCGBlendModeSourceIn: m = QPainter::CompositionMode_SourceIn; break;
        case kCGBlendModeSourceOut: m = QPainter::CompositionMode_SourceOut; break;
        case kCGBlendModeSourceAtop: m = QPainter::CompositionMode_SourceAtop; break;
        case kCGBlendModeDestinationOver: m = QPainter::CompositionMode_DestinationOver; break;
        case kCGBlendModeDestinationIn: m = QPainter::CompositionMode_DestinationIn; break;
        case kCGBlendModeDestinationOut: m = QPainter::CompositionMode_DestinationOut; break;
        case kCGBlendModeXOR: m = QPainter::CompositionMode_Xor; break;
        default: break;
    }
    c->g().composition = m;
}

// ---- the current path

void CGContextBeginPath(CGContextRef c) {
    if (c) c->endPath();
}
void CGContextMoveToPoint(CGContextRef c, CGFloat x, CGFloat y) {
    if (!c) return;
    // Mapped with the matrix of this moment. Scaling afterwards changes the points added next but
    // not this one.
    c->path.moveTo(c->dev(x, y));
    c->hasPoint = true;
}
void CGContextAddLineToPoint(CGContextRef c, CGFloat x, CGFloat y) {
    if (!c) return;
    const QPointF p = c->dev(x, y);
    // With no current point the line starts at its own end, so the call acts like a move to that
    // point.
    ensure_point(c, p);
    c->path.lineTo(p);
}
void CGContextAddCurveToPoint(CGContextRef c, CGFloat c1x, CGFloat c1y, CGFloat c2x, CGFloat c2y,
                              CGFloat x, CGFloat y) {
    if (!c) return;
    // A curve with no current point starts at its first control point.
    ensure_point(c, c->dev(c1x, c1y));
    c->path.cubicTo(c->dev(c1x, c1y), c->dev(c2x, c2y), c->dev(x, y));
}
void CGContextAddQuadCurveToPoint(CGContextRef c, CGFloat cx, CGFloat cy, CGFloat x, CGFloat y) {
    if (!c) return;
    ensure_point(c, c->dev(cx, cy));
    c->path.quadTo(c->dev(cx, cy), c->dev(x, y));
}
void CGContextAddRect(CGContextRef c, CGRect r) {
    if (!c) return;
    add_rect(c->path, c->ctm(), r);
    c->hasPoint = true;
}
void CGContextAddEllipseInRect(CGContextRef c, CGRect r) {
    if (!c) return;
    add_ellipse(c->path, c->ctm(), r);
    c->hasPoint = true;
}
void CGContextAddArc(CGContextRef c, CGFloat x, CGFloat y, CGFloat radius, CGFloat startAngle,
                     CGFloat endAngle, int clockwise) {
    if (c) add_arc(c, c->path, c->hasPoint, c->ctm(), x, y, radius, startAngle, endAngle, clockwise);
}
void CGContextAddArcToPoint(CGContextRef c, CGFloat x1, CGFloat y1, CGFloat x2, CGFloat y2,
                            CGFloat radius) {
    if (!c) return;
    // Without a current point there is no first tangent to round, so the corner becomes the
    // current point.
    if (!c->hasPoint) {
        CGContextMoveToPoint(c, x1, y1);
        return;
    }
    // The current point back in user space.
    const CGAffineTransform inv = CGAffineTransformInvert(c->ctm());
    const QPointF cur = c->path.currentPosition();
    const CGPoint p0 = CGPointApplyAffineTransform(CGPoint{cur.x(), cur.y()}, inv);
    const CGFloat ax = p0.x - x1, ay = p0.y - y1, bx = x2 - x1, by = y2 - y1;
    const CGFloat la = std::hypot(ax, ay), lb = std::hypot(bx, by);
    const CGFloat cross = ax * by - ay * bx;
    // If either leg has no length, the three points lie on a line or the radius isn't positive,
    // there is no corner to round. A plain line to the corner is added, which also avoids dividing
    // by zero below.
    if (la == 0 || lb == 0 || radius <= 0 || std::fabs(cross) < 1e-12) {
        CGContextAddLineToPoint(c, x1, y1);
        return;
    }
    // From (0, 0) round the corner (10, 0) towards (10, 10) with radius 5: the angle is 90
    // degrees, dist is 5, and the tangent points are (5, 0) and (10, 5). The centre comes out at
    // (5, 5).
    const CGFloat angle = std::acos(std::clamp((ax * bx + ay * by) / (la * lb), -1.0, 1.0));
    const CGFloat dist = radius / std::tan(angle / 2);
    const CGPoint t0{x1 + ax / la * dist, y1 + ay / la * dist};
    const CGPoint t1{x1 + bx / lb * dist, y1 + by / lb * dist};
    // The centre lies along the bisector.
    const CGFloat ux = ax / la + bx / lb, uy = ay / la + by / lb, ul = std::hypot(ux, uy);
    // Corner, tangent point and centre form a right triangle with legs dist and radius, so this is
    // the distance from corner to centre, about 7.07 in the example.
    const CGFloat h = std::hypot(dist, radius);
    const CGPoint centre{x1 + ux / ul * h, y1 + uy / ul * h};
    const CGFloat a0 = std::atan2(t0.y - centre.y, t0.x - centre.x);
    const CGFloat a1 = std::atan2(t1.y - centre.y, t1.x - centre.x);
    // The sign of the cross product tells which way the corner turns. In the example it is -100,
    // so the arc runs counterclockwise from -90 to 0 degrees. add_arc first draws the line to the
    // first tangent point; the path then ends at the second one, not at (x2, y2).
    add_arc(c, c->path, c->hasPoint, c->ctm(), centre.x, centre.y, radius, a0, a1, cross > 0);
}
void CGContextAddPath(CGContextRef c, CGPathRef path) {
    if (!c || !path) return;
    c->path.addPath(qt(c->ctm()).map(path->path));
    c->hasPoint = !c->path.isEmpty();
}
void CGContextClosePath(CGContextRef c) {
    if (c) c->path.closeSubpath();
}
bool CGContextIsPathEmpty(CGContextRef c) { return !c || c->path.isEmpty(); }
CGRect CGContextGetPathBoundingBox(CGContextRef c) {
    if (!c || c->path.isEmpty()) return CGRectZero;
    // The path itself is mapped back before its box is taken. Mapping a device box instead would
    // give a larger result under rotation.
    const QRectF b = qt(c->ctm()).inverted().map(c->path).boundingRect();
    return CGRectMake(b.x(), b.y(), b.width(), b.height());
}

// Fills first and strokes second, so the inner half of the line stays visible on top of the fill.
// Each step goes through shadowed separately. The current path is used up afterwards in each mode,
// so drawing the same outline twice means building it again or keeping a path object.
void CGContextDrawPath(CGContextRef c, CGPathDrawingMode mode) {
    if (!c) return;
    if (mode == kCGPathFill || mode == kCGPathFillStroke)
        fill_device_path(c, c->path, Qt::WindingFill, c->g().fill);
    if (mode == kCGPathEOFill || mode == kCGPathEOFillStroke)
        fill_device_path(c, c->path, Qt::OddEvenFill, c->g().fill);
    if (mode == kCGPathStroke || mode == kCGPathFillStroke || mode == kCGPathEOFillStroke)
        stroke_device_path(c, c->path);
    c->endPath();
}
void CGContextFillPath(CGContextRef c) { CGContextDrawPath(c, kCGPathFill); }
void CGContextEOFillPath(CGContextRef c) { CGContextDrawPath(c, kCGPathEOFill); }
void CGContextStrokePath(CGContextRef c) { CGContextDrawPath(c, kCGPathStroke); }

namespace {
void clip_path(CGContext* c, Qt::FillRule rule) {
    QPainterPath p = c->path;
    p.setFillRule(rule);
    // Qt reads a clip path in the painter's current transform, and these points are already device
    // pixels. Clips intersect, so the area can shrink but not grow again until a saved state is
    // restored. The current path is used up, as in drawing.
    c->painter.setTransform(QTransform());
    c->painter.setClipPath(p, Qt::IntersectClip);
    c->endPath();
}
}  // namespace

void CGContextClip(CGContextRef c) {
    if (c) clip_path(c, Qt::WindingFill);
}
void CGContextEOClip(CGContextRef c) {
    if (c) clip_path(c, Qt::OddEvenFill);
}

void CGContextFillRect(CGContextRef c, CGRect r) { CGContextFillRects(c, &r, 1); }
void CGContextFillRects(CGContextRef c, const CGRect* rects, size_t count) {
    if (!c || !rects) return;
    // One path holds the whole batch, so rectangles that overlap and run the same way are blended
    // once and cast a single shadow. The context's current path isn't touched.
    QPainterPath p;
    for (size_t i = 0; i < count; ++i) add_rect(p, c->ctm(), rects[i]);
    fill_device_path(c, p, Qt::WindingFill, c->g().fill);
}
void CGContextStrokeRect(CGContextRef c, CGRect r) {
    if (!c) return;
    QPainterPath p;
    add_rect(p, c->ctm(), r);
    stroke_device_path(c, p);
}
void CGContextStrokeRectWithWidth(CGContextRef c, CGRect r, CGFloat width) {
    if (!c) return;
    // The stroke helper reads the width from the state, so it is swapped in for this call and put
    // back after.
    const qreal saved = c->g().lineWidth;
    c->g().lineWidth = width;
    CGContextStrokeRect(c, r);
    c->g().lineWidth = saved;
}
void CGContextClearRect(CGContextRef c, CGRect r) {
    if (!c) return;
    QPainterPath p;
    add_rect(p, c->ctm(), r);
    // Goes to the painter directly, past shadow, alpha and blend mode: erasing must not leave a
    // shadow, and an opacity below 1 would erase in part. The black isn't seen, as this mode
    // ignores the source colour. The clip still holds, and hints() puts the state's settings back.
    c->painter.setTransform(QTransform());
    c->painter.setOpacity(1);
    c->painter.setCompositionMode(QPainter::CompositionMode_Clear);
    c->painter.fillPath(p, Qt::black);
    c->hints();
}
void CGContextFillEllipseInRect(CGContextRef c, CGRect r) {
    if (!c) return;
    QPainterPath p;
    add_ellipse(p, c->ctm(), r);
    fill_device_path(c, p, Qt::WindingFill, c->g().fill);
}
void CGContextStrokeEllipseInRect(CGContextRef c, CGRect r) {
    if (!c) return;
    QPainterPath p;
    add_ellipse(p, c->ctm(), r);
    stroke_device_path(c, p);
}
void CGContextStrokeLineSegments(CGContextRef c, const CGPoint* points, size_t count) {
    if (!c || !points) return;
    QPainterPath p;
    // Points are taken in pairs and an odd last one is dropped, so 5 points give 2 segments.
    // Writing the test as i + 1 < count also avoids the wrap that count - 1 would have at zero.
    for (size_t i = 0; i + 1 < count; i += 2) {
        p.moveTo(c->dev(points[i].x, points[i].y));
        p.lineTo(c->dev(points[i + 1].x, points[i + 1].y));
    }
    stroke_device_path(c, p);
}
void CGContextClipToRect(CGContextRef c, CGRect r) { CGContextClipToRects(c, &r, 1); }
void CGContextClipToRects(CGContextRef c, const CGRect* rects, size_t count) {
    if (!c || !rects) return;
    // Rectangles are joined into one path and clipped once. Clipping to them one after another
    // would leave just the area they have in common. Unlike clip_path, this keeps the current
    // path.
    QPainterPath p;
    for (size_t i = 0; i < count; ++i) add_rect(p, c->ctm(), rects[i]);
    c->painter.setTransform(QTransform());
    c->painter.setClipPath(p, Qt::IntersectClip);
}
CGRect CGContextGetClipBoundingBox(CGContextRef c) {
    if (!c) return CGRectZero;
    QRectF dev(0, 0, c->image.width(), c->image.height());
    // Qt reports the clip's box in the painter's current coordinates, so the transform is reset to
    // get device pixels. The box then goes back to user space: a 100 by 100 bitmap at scale 2
    // gives 50 by 50. Under rotation the result is the upright box around it.
    c->painter.setTransform(QTransform());
    if (c->painter.hasClipping()) dev = dev.intersected(c->painter.clipBoundingRect());
    const QRectF b = qt(c->ctm()).inverted().mapRect(dev);
    return CGRectMake(b.x(), b.y(), b.width(), b.height());
}

// ---- path objects

namespace {
QPointF map_point(const CGAffineTransform* m, CGFloat x, CGFloat y) {
    if (!m) return QPointF(x, y);
    const CGPoint p = CGPointApplyAffineTransform(CGPoint{x, y}, *m);
    return QPointF(p.x, p.y);
}
}  // namespace

CGMutablePathRef CGPathCreateMutable() { return new CGPath; }
// A null source gives a new empty path, not null. The copy is independent: adding to one path
// doesn't change the other.
CGMutablePathRef CGPathCreateMutableCopy(CGPathRef p) {
    auto* out = new CGPath;
    if (p) out->path = p->path;
    return out;
}
CGPathRef CGPathCreateCopy(CGPathRef p) { return CGPathCreateMutableCopy(p); }
// The path reference type is const, yet the count must change, so the const is cast away just for
// the counting.
CGPathRef CGPathRetain(CGPathRef p) { return retain(const_cast<CGPath*>(p)); }
void CGPathRelease(CGPathRef p) { release(const_cast<CGPath*>(p)); }
void CGPathMoveToPoint(CGMutablePathRef p, const CGAffineTransform* m, CGFloat x, CGFloat y) {
    if (p) p->path.moveTo(map_point(m, x, y));
}
void CGPathAddLineToPoint(CGMutablePathRef p, const CGAffineTransform* m, CGFloat x, CGFloat y) {
    if (p) p->path.lineTo(map_point(m, x, y));
}
void CGPathAddCurveToPoint(CGMutablePathRef p, const CGAffineTransform* m, CGFloat c1x,
                           CGFloat c1y, CGFloat c2x, CGFloat c2y, CGFloat x, CGFloat y) {
    if (p) p->path.cubicTo(map_point(m, c1x, c1y), map_point(m, c2x, c2y), map_point(m, x, y));
}
void CGPathAddQuadCurveToPoint(CGMutablePathRef p, const CGAffineTransform* m, CGFloat cx,
                               CGFloat cy, CGFloat x, CGFloat y) {
    if (p) p->path.quadTo(map_point(m, cx, cy), map_point(m, x, y));
}
void CGPathAddRect(CGMutablePathRef p, const CGAffineTransform* m, CGRect r) {
    if (p) add_rect(p->path, m ? *m : CGAffineTransformIdentity, r);
}
void CGPathAddEllipseInRect(CGMutablePathRef p, const CGAffineTransform* m, CGRect r) {
    if (p) add_ellipse(p->path, m ? *m : CGAffineTransformIdentity, r);
}
void CGPathAddArc(CGMutablePathRef p, const CGAffineTransform* m, CGFloat x, CGFloat y,
                  CGFloat radius, CGFloat startAngle, CGFloat endAngle, bool clockwise) {
    if (!p) return;
    // Path objects keep no flag for a current point, so it is derived from the element count. A
    // lone move counts too, and the arc is then joined to it by a line.
    bool hasPoint = p->path.elementCount() > 0;
    add_arc(nullptr, p->path, hasPoint, m ? *m : CGAffineTransformIdentity, x, y, radius,
            startAngle, endAngle, clockwise);
}
void CGPathAddPath(CGMutablePathRef p, const CGAffineTransform* m, CGPathRef other) {
    if (p && other) p->path.addPath(m ? qt(*m).map(other->path) : other->path);
}
void CGPathCloseSubpath(CGMutablePathRef p) {
    if (p) p->path.closeSubpath();
}
bool CGPathIsEmpty(CGPathRef p) { return !p || p->path.isEmpty(); }
CGRect CGPathGetBoundingBox(CGPathRef p) {
    if (!p || p->path.isEmpty()) return CGRectZero;
    // Uses the control points, so the box can be larger than the curve. A curve from (0, 0) to
    // (10, 0) with controls (0, 10) and (10, 10) rises to 7.5, but the box is 10 high.
    const QRectF b = p->path.controlPointRect();
    return CGRectMake(b.x(), b.y(), b.width(), b.height());
}
// The matrix applies to the path and not to the point, so the point is given in the space the path
// is mapped into. The fill rule is set on a copy and decides cases such as the hole between two
// nested outlines.
bool CGPathContainsPoint(CGPathRef p, const CGAffineTransform* m, CGPoint point, bool eoFill) {
    if (!p) return false;
    QPainterPath path = m ? qt(*m).map(p->path) : p->path;
    path.setFillRule(eoFill ? Qt::OddEvenFill : Qt::WindingFill);
    return path.contains(QPointF(point.x, point.y));
}

// ---- images

CGDataProviderRef CGDataProviderCreateWithData(void* info, const void* data, size_t size,
                                               CGDataProviderReleaseDataCallback release_cb) {
    auto* p = new CGDataProvider;
    p->info = info;
    p->data = data;
    p->size = size;
    p->release = release_cb;
    return p;
}
CGDataProviderRef CGDataProviderRetain(CGDataProviderRef p) { return retain(p); }
void CGDataProviderRelease(CGDataProviderRef p) { release(p); }

CGImageRef CGImageCreate(size_t width, size_t height, size_t bitsPerComponent,
                         size_t bitsPerPixel, size_t bytesPerRow, CGColorSpaceRef space,
                         CGBitmapInfo info, CGDataProviderRef provider, const CGFloat*, bool,
                         CGColorRenderingIntent) {
    // The provider isn't retained: its pixels are copied before the call returns, so the caller
    // may release it straight away. The decode array, interpolation flag and rendering intent are
    // accepted but not used.
    if (!provider || !provider->data || !space || width == 0 || height == 0) return nullptr;
    const QImage::Format f = format_of(bitsPerComponent, space->components, info);
    if (f == QImage::Format_Invalid || bitsPerPixel != size_t(8 * bytes_per_pixel(f)))
        return nullptr;
    if (bytesPerRow < width * size_t(bytes_per_pixel(f))) return nullptr;
    // The last row need only be as long as its pixels.
    if (provider->size < bytesPerRow * (height - 1) + width * size_t(bytes_per_pixel(f)))
        return nullptr;
    // A read-only view of the provider's bytes, good for the moment of the conversion below.
    const QImage view(static_cast<const uchar*>(provider->data), int(width), int(height),
                      qsizetype(bytesPerRow), f);
    auto* img = new CGImage;
    img->image = own_premultiplied(view);
    img->info = info;
    // The skipped byte may hold anything; Qt would read it as opacity.
    const CGBitmapInfo alpha = info & kCGBitmapAlphaInfoMask;
    if (alpha == kCGImageAlphaNoneSkipLast || alpha == kCGImageAlphaNoneSkipFirst ||
        alpha == kCGImageAlphaNone) {
        for (int y = 0; y < img->image.height(); ++y) {
            // Sets the top byte, which is alpha in this format, and leaves the colour bits alone.
            auto* row = reinterpret_cast<QRgb*>(img->image.scanLine(y));
            for (int x = 0; x < img->image.width(); ++x) row[x] |= 0xFF000000u;
        }
    }
    return img;
}

namespace {

// Lets Qt's reader decode the bytes with the named format and returns null when it can't. The
// pixels are owned by the new image, so the provider isn't needed afterwards.
CGImageRef decode_provider(CGDataProviderRef provider, const char* format) {
    if (!provider || !provider->data) return nullptr;
    QImage decoded;
    if (!decoded.loadFromData(static_cast<const uchar*>(provider->data), int(provider->size),
                              format))
        return nullptr;
    auto* img = new CGImage;
    img->image = decoded.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return img;
}

// Qt's reader looks through, and opens, every image-format plug-in the toolkit has before its
// first picture (about a millisecond of a start, for the interface's first icon); libpng gives
// the same pixels for samples of up to 8 bits. Deeper samples (which Qt rounds, where libpng
// would cut), and whatever libpng refuses, go to Qt's reader as before.
CGImageRef decode_png(CGDataProviderRef provider) {
    if (!provider || !provider->data) return nullptr;
    const auto* bytes = static_cast<const UInt8*>(provider->data);
    constexpr size_t kHeaderEnd = 33;  // signature, then the IHDR chunk with its CRC
    constexpr int kMostSide = 32767;
    constexpr long long kMostPixels = (256LL << 20) / 4;  // Qt's own allocation limit
    // The size test comes first so that the fixed offsets can be read. After the 8-byte signature
    // and a 4-byte chunk length, the type sits at 12; width and height follow at 16 and 20, and
    // the bit depth at 24.
    if (provider->size >= kHeaderEnd && std::memcmp(bytes + 12, "IHDR", 4) == 0 && bytes[24] <= 8) {
        QImage decoded;
        // The first callback creates the image once the size is known and reports whether that
        // worked; the second copies one row of 4-byte pixels. Rows are collected unpremultiplied
        // and converted at the end. Any result other than Read drops the partial picture and falls
        // through to Qt's reader.
        const PNGReadResult read = ReadPNGRowsFromMemory(
            bytes, provider->size, kMostSide, kMostPixels,
            [&decoded](int width, int height) {
                decoded = QImage(width, height, QImage::Format_ARGB32);
                return !decoded.isNull();
            },
            [&decoded](int y, const UInt32* pixels) {
                std::memcpy(decoded.scanLine(y), pixels, size_t(decoded.width()) * 4);
            });
        if (read == PNGReadResult::Read) {
            auto* img = new CGImage;
            img->image = decoded.convertToFormat(QImage::Format_ARGB32_Premultiplied);
            return img;
        }
    }
    return decode_provider(provider, "PNG");
}

}  // namespace

CGImageRef CGImageCreateWithPNGDataProvider(CGDataProviderRef provider, const CGFloat*, bool,
                                            CGColorRenderingIntent) {
    return decode_png(provider);
}

CGImageRef CGImageCreateWithJPEGDataProvider(CGDataProviderRef provider, const CGFloat*, bool,
                                             CGColorRenderingIntent) {
    return decode_provider(provider, "JPG");
}

CGImageRef CGImageCreateCopy(CGImageRef image) {
    if (!image) return nullptr;
    auto* img = new CGImage;
    // Qt shares the pixel data between the two images until one is modified, so this copy is
    // cheap.
    img->image = image->image;
    img->info = image->info;
    return img;
}

CGImageRef CGImageCreateWithImageInRect(CGImageRef image, CGRect r) {
    if (!image) return nullptr;
    r = CGRectStandardize(r);
    // Grows the rectangle outwards to whole pixels: x = 1.5 with width 2 becomes columns 1 to 3, a
    // width of 3. Coordinates count from the image's top left. The part outside the image is cut
    // off, and no overlap at all gives null.
    const QRect want(int(std::floor(r.origin.x)), int(std::floor(r.origin.y)),
                     int(std::ceil(r.origin.x + r.size.width) - std::floor(r.origin.x)),
                     int(std::ceil(r.origin.y + r.size.height) - std::floor(r.origin.y)));
    const QRect part = want.intersected(image->image.rect());
    if (part.isEmpty()) return nullptr;
    auto* img = new CGImage;
    img->image = image->image.copy(part);
    img->info = image->info;
    return img;
}

CGImageRef CGImageRetain(CGImageRef image) { return retain(image); }
void CGImageRelease(CGImageRef image) { release(image); }
size_t CGImageGetWidth(CGImageRef image) { return image ? size_t(image->image.width()) : 0; }
size_t CGImageGetHeight(CGImageRef image) { return image ? size_t(image->image.height()) : 0; }
CGBitmapInfo CGImageGetBitmapInfo(CGImageRef image) { return image ? image->info : 0; }
// Returns colour with the premultiplication undone, although the pixels are stored premultiplied.
// A position outside the image, or a null image, gives 0.
UInt32 CGImageGetPixelARGB(CGImageRef image, size_t x, size_t y) {
    if (!image || x >= size_t(image->image.width()) || y >= size_t(image->image.height())) return 0;
    return image->image.pixelColor(int(x), int(y)).rgba();
}

void CGContextDrawImage(CGContextRef c, CGRect r, CGImageRef image) {
    if (!c || !image || image->image.isNull()) return;
    r = CGRectStandardize(r);
    const CGAffineTransform m = c->ctm();
    // Maps image pixels to the user rectangle and turns them over, since rows run down and user y
    // runs up. For an image 20 high in a rectangle at y = 0 with height 100, row 0 goes to y = 100
    // and each row is 5 units. Multiplied on the left, this step runs before the context's matrix.
    const QTransform place = QTransform(r.size.width / image->image.width(), 0, 0,
                                        -r.size.height / image->image.height(), r.origin.x,
                                        r.origin.y + r.size.height);
    shadowed(c, [&](QPainter& p) {
        p.setTransform(place * qt(m));
        c->hints_on(p);
        p.drawImage(QPointF(0, 0), image->image);
        p.setTransform(QTransform());
    });
}

// ---- gradients and shadings

CGGradientRef CGGradientCreateWithColorComponents(CGColorSpaceRef space, const CGFloat* components,
                                                  const CGFloat* locations, size_t count) {
    if (!space || !components || count == 0) return nullptr;
    auto* g = new CGGradient;
    // Distance between colours in the array, alpha included. For gray it is 2, so the third colour
    // starts at index 4.
    const size_t n = space->components + 1;
    for (size_t i = 0; i < count; ++i) {
        // Without locations the colours are spread evenly, so three of them sit at 0, 0.5 and 1. A
        // single colour goes to 0, which avoids dividing by count - 1.
        const qreal at = locations ? locations[i] : (count == 1 ? 0.0 : qreal(i) / qreal(count - 1));
        g->stops.push_back({std::clamp(at, 0.0, 1.0), colour_from(space->components, components + i * n)});
    }
    // Qt needs stops in rising order, but callers may give them in any. The stable sort keeps
    // colours at equal positions in the order they were given.
    std::stable_sort(g->stops.begin(), g->stops.end(),
                     [](const QGradientStop& a, const QGradientStop& b) { return a.first < b.first; });
    return g;
}
CGGradientRef CGGradientRetain(CGGradientRef g) { return retain(g); }
void CGGradientRelease(CGGradientRef g) { release(g); }

void CGContextDrawLinearGradient(CGContextRef c, CGGradientRef g, CGPoint start, CGPoint end,
                                 CGGradientDrawingOptions options) {
    if (!c || !g) return;
    draw_gradient(c, g->stops, false, start, 0, end, 0, options & kCGGradientDrawsBeforeStartLocation,
                  options & kCGGradientDrawsAfterEndLocation);
}
void CGContextDrawRadialGradient(CGContextRef c, CGGradientRef g, CGPoint startCenter,
                                 CGFloat startRadius, CGPoint endCenter, CGFloat endRadius,
                                 CGGradientDrawingOptions options) {
    if (!c || !g) return;
    draw_gradient(c, g->stops, true, startCenter, startRadius, endCenter, endRadius,
                  options & kCGGradientDrawsBeforeStartLocation,
                  options & kCGGradientDrawsAfterEndLocation);
}

CGFunctionRef CGFunctionCreate(void* info, size_t domainDimension, const CGFloat* domain,
                               size_t rangeDimension, const CGFloat*,
                               const CGFunctionCallbacks* callbacks) {
    // At most 8 outputs, because CGContextDrawShading receives them in an array of that size. When
    // null is returned, releaseInfo isn't called and info remains the caller's concern.
    if (domainDimension != 1 || rangeDimension == 0 || rangeDimension > 8 || !callbacks ||
        !callbacks->evaluate)
        return nullptr;
    auto* f = new CGFunction;
    f->info = info;
    if (domain) f->domain[0] = domain[0], f->domain[1] = domain[1];
    f->range = rangeDimension;
    f->callbacks = *callbacks;
    return f;
}
CGFunctionRef CGFunctionRetain(CGFunctionRef f) { return retain(f); }
void CGFunctionRelease(CGFunctionRef f) { release(f); }

namespace {
CGShading* new_shading(CGColorSpaceRef space, CGFunctionRef function) {
    // The function must supply each colour channel plus alpha, so an RGB shading needs at least 4
    // outputs. With fewer, colour_from would read values the function never wrote.
    if (!space || !function || function->range < space->components + 1) return nullptr;
    auto* s = new CGShading;
    s->components = space->components;
    s->function = retain(function);
    return s;
}
}  // namespace

CGShadingRef CGShadingCreateAxial(CGColorSpaceRef space, CGPoint start, CGPoint end,
                                  CGFunctionRef function, bool extendStart, bool extendEnd) {
    CGShading* s = new_shading(space, function);
    if (!s) return nullptr;
    s->start = start;
    s->end = end;
    s->extendStart = extendStart;
    s->extendEnd = extendEnd;
    return s;
}
CGShadingRef CGShadingCreateRadial(CGColorSpaceRef space, CGPoint start, CGFloat startRadius,
                                   CGPoint end, CGFloat endRadius, CGFunctionRef function,
                                   bool extendStart, bool extendEnd) {
    // Shares the checks and the function's retain with the axial case, then adds the circles.
    CGShading* s = CGShadingCreateAxial(space, start, end, function, extendStart, extendEnd);
    if (!s) return nullptr;
    s->radial = true;
    s->r0 = startRadius;
    s->r1 = endRadius;
    return s;
}
CGShadingRef CGShadingRetain(CGShadingRef s) { return retain(s); }
void CGShadingRelease(CGShadingRef s) { release(s); }

void CGContextDrawShading(CGContextRef c, CGShadingRef s) {
    if (!c || !s) return;
    // The function sampled into stops along its domain.
    QGradientStops stops;
    constexpr int kSamples = 64;
    CGFloat out[8];
    // Takes 65 samples, both ends included, and Qt blends between neighbours. With a domain of 0
    // to 2, sample 32 calls the function with 1 but is stored at 0.5, as stop positions run from 0
    // to 1 whatever the domain. The function is called again on each draw.
    for (int i = 0; i <= kSamples; ++i) {
        const CGFloat t = CGFloat(i) / kSamples;
        const CGFloat in = s->function->domain[0] + t * (s->function->domain[1] - s->function->domain[0]);
        s->function->callbacks.evaluate(s->function->info, &in, out);
        stops.push_back({t, colour_from(s->components, out)});
    }
    draw_gradient(c, stops, s->radial, s->start, s->r0, s->end, s->r1, s->extendStart, s->extendEnd);
}
