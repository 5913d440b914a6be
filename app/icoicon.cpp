#include "icoicon.h"

#include <QFile>
#include <QIconEngine>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QVector>
#include <QtEndian>

#include <future>
#include <memory>
#include <utility>

namespace {

struct IcoEntry {
    int index = 0;
    QSize size;
};

int area(const QSize &size)
{
    return size.width() * size.height();
}

// The sizes Qt's .ico reader gives the images: a PNG image's own header, or
// the directory's byte (0 meaning 256) for a bitmap image.
QVector<IcoEntry> readDirectory(const QString &path, int largestSide)
{
    QVector<IcoEntry> entries;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return entries;
    const QByteArray header = file.read(6);
    const auto *h = reinterpret_cast<const uchar *>(header.constData());
    if (header.size() != 6 || qFromLittleEndian<quint16>(h) != 0 || qFromLittleEndian<quint16>(h + 2) != 1)
        return entries;
    const int count = qFromLittleEndian<quint16>(h + 4);
    const QByteArray directory = file.read(16 * count);
    if (count == 0 || directory.size() != 16 * count)
        return entries;
    for (int i = 0; i < count; ++i) {
        const auto *e = reinterpret_cast<const uchar *>(directory.constData()) + 16 * i;
        IcoEntry entry;
        entry.index = i;
        entry.size = QSize(e[0] ? e[0] : 256, e[1] ? e[1] : 256);
        const quint32 offset = qFromLittleEndian<quint32>(e + 12);
        if (!file.seek(offset))
            return {};
        const QByteArray start = file.read(24);
        if (start.startsWith("\x89PNG\r\n\x1a\n")) {
            if (start.size() < 24)
                return {};
            const auto *p = reinterpret_cast<const uchar *>(start.constData());
            entry.size = QSize(int(qFromBigEndian<quint32>(p + 16)), int(qFromBigEndian<quint32>(p + 20)));
        }
        if (entry.size.isEmpty())
            return {};
        if (largestSide > 0 && (entry.size.width() > largestSide || entry.size.height() > largestSide))
            continue;
        // Two images of one size: Qt keeps one, and so does this.
        bool seen = false;
        for (const IcoEntry &other : qAsConst(entries))
            seen = seen || other.size == entry.size;
        if (!seen)
            entries.append(entry);
    }
    return entries;
}

// Every image of the file, decoded on a thread of its own as soon as the icon
// is made. Each image is handed out once, to become a pixmap.
class Prefetch {
public:
    Prefetch(const QString &path, const QVector<IcoEntry> &entries)
        : m_pending(std::async(std::launch::async, [path, entries] {
              QVector<QImage> images;
              QImageReader reader(path, "ico");
              for (const IcoEntry &entry : entries)
                  images.append(reader.jumpToImage(entry.index) ? reader.read() : QImage());
              return images;
          }))
    {
    }

    // A null image once it has been taken.
    QImage take(int i)
    {
        if (m_pending.valid())
            m_images = m_pending.get();
        return i < m_images.size() ? std::exchange(m_images[i], QImage()) : QImage();
    }

private:
    std::future<QVector<QImage>> m_pending;
    QVector<QImage> m_images;
};

class IcoIconEngine : public QIconEngine {
public:
    IcoIconEngine(const QString &path, const QVector<IcoEntry> &entries, bool decodeAhead)
        : m_path(path),
          m_entries(entries),
          m_icons(entries.size()),
          m_prefetch(decodeAhead ? std::make_shared<Prefetch>(path, entries) : nullptr)
    {
    }

    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return iconFor(size).actualSize(size, mode, state);
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override { return iconFor(size).pixmap(size, mode, state); }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        iconFor(rect.size() * ratio).paint(painter, rect, Qt::AlignCenter, mode, state);
    }

    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) const override
    {
        QList<QSize> sizes;
        if (mode == QIcon::Normal && state == QIcon::Off) {
            for (const IcoEntry &entry : m_entries)
                sizes.append(entry.size);
        }
        return sizes;
    }

    QString key() const override { return QStringLiteral("IcoIconEngine"); }

    QIconEngine *clone() const override { return new IcoIconEngine(*this); }

    void virtual_hook(int id, void *data) override
    {
        if (id == QIconEngine::IsNullHook) {
            *static_cast<bool *>(data) = m_entries.isEmpty();
            return;
        }
        QIconEngine::virtual_hook(id, data);
    }

private:
    // The image a plain QIcon would draw from: the smallest that is at least
    // as large as asked, or else the largest.
    int bestEntry(const QSize &size) const
    {
        const int wanted = area(size);
        int best = 0;
        for (int i = 1; i < m_entries.size(); ++i) {
            const int a = area(m_entries.at(best).size);
            const int b = area(m_entries.at(i).size);
            const int chosen = qMin(a, b) >= wanted ? qMin(a, b) : qMax(a, b);
            if (chosen == b && chosen != a)
                best = i;
        }
        return best;
    }

    // A plain QIcon holding just that image, so that scaling, caching and
    // the disabled or selected looks are Qt's own.
    QIcon iconFor(const QSize &size)
    {
        const int i = bestEntry(size);
        if (m_icons.at(i).isNull()) {
            // A copy of this engine may have taken it already.
            QImage image = m_prefetch ? m_prefetch->take(i) : QImage();
            if (image.isNull()) {
                QImageReader reader(m_path, "ico");
                if (reader.jumpToImage(m_entries.at(i).index))
                    image = reader.read();
            }
            QIcon icon;
            if (!image.isNull())
                icon.addPixmap(QPixmap::fromImage(image));
            m_icons[i] = icon;
        }
        return m_icons.at(i);
    }

    QString m_path;
    QVector<IcoEntry> m_entries;
    QVector<QIcon> m_icons;
    // Shared by the copies Qt makes of this engine; used on the GUI thread.
    // None unless decoding ahead.
    std::shared_ptr<Prefetch> m_prefetch;
};

} // namespace

QIcon loadIcoIcon(const QString &path, int largestSide, bool decodeAhead)
{
    const QVector<IcoEntry> entries = readDirectory(path, largestSide);
    if (entries.isEmpty())
        return QIcon(path);
    return QIcon(new IcoIconEngine(path, entries, decodeAhead));
}
