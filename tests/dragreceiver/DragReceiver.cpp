// A small second program that takes a picture dragged to it from another program: a window at the
// place and size given, which accepts a drag carrying a PNG picture or files and, at the drop,
// writes what it received to the report file and ends. It ends unsatisfied after the seconds
// given. The report's lines: "ready" once the window shows, then at the drop
// "png BYTES WIDTHxHEIGHT" for the PNG data, "uri URI" for each file URI, and "file BYTES SAME"
// for each local file (SAME 1 when its bytes are those of the PNG data).
// DragReceiver X Y WIDTH HEIGHT REPORT SECONDS
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

namespace {

class Receiver : public QWidget {
public:
    explicit Receiver(const QString& report) : report_(report) {
        setAcceptDrops(true);
        setWindowTitle(QStringLiteral("Drop Receiver"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), taken_ ? QColor(60, 170, 90) : QColor(250, 230, 120));
        p.drawText(
            rect(), Qt::AlignCenter,
            taken_ ? QStringLiteral("Picture received") : QStringLiteral("Drop a picture here"));
    }
    void showEvent(QShowEvent*) override { Write("ready\n", false); }
    void dragEnterEvent(QDragEnterEvent* e) override { Offer(e); }
    void dragMoveEvent(QDragMoveEvent* e) override { Offer(e); }
    void dropEvent(QDropEvent* e) override {
        const QMimeData* m = e->mimeData();
        QString out;
        const QByteArray png = m->data(QStringLiteral("image/png"));
        if (!png.isEmpty()) {
            const QImage image = QImage::fromData(png, "PNG");
            out += QStringLiteral("png %1 %2x%3\n")
                       .arg(png.size())
                       .arg(image.width())
                       .arg(image.height());
        }
        for (const QUrl& url : m->urls()) {
            out += QStringLiteral("uri %1\n").arg(url.toString(QUrl::FullyEncoded));
            QFile f(url.toLocalFile());
            if (url.isLocalFile() && f.open(QIODevice::ReadOnly)) {
                const QByteArray bytes = f.readAll();
                out += QStringLiteral("file %1 %2\n").arg(bytes.size()).arg(bytes == png ? 1 : 0);
            }
        }
        taken_ = true;
        repaint();
        e->acceptProposedAction();
        Write(out, true);
        QTimer::singleShot(500, qApp, &QApplication::quit);
    }

private:
    static void Offer(QDropEvent* e) {
        const QMimeData* m = e->mimeData();
        if (m && (m->hasFormat(QStringLiteral("image/png")) || m->hasUrls()))
            e->acceptProposedAction();
        else
            e->ignore();
    }
    void Write(const QString& text, bool append) {
        QFile f(report_);
        if (f.open(append ? QIODevice::Append : QIODevice::WriteOnly)) f.write(text.toUtf8());
    }
    QString report_;
    bool taken_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 7) {
        std::fprintf(stderr, "usage: %s X Y WIDTH HEIGHT REPORT SECONDS\n", argv[0]);
        return 2;
    }
    QApplication app(argc, argv);
    Receiver r(QString::fromLocal8Bit(argv[5]));
    r.setGeometry(std::atoi(argv[1]), std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]));
    r.setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    r.show();
    QTimer::singleShot(std::atoi(argv[6]) * 1000, &app, [] { QApplication::exit(1); });
    return app.exec();
}
