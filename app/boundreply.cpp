#include "boundreply.h"

#include <cstring>

BoundReply::BoundReply(QNetworkReply *inner, QObject *parent) : QNetworkReply(parent), m_inner(inner)
{
    m_inner->setReadBufferSize(ReadAhead);
    setOperation(m_inner->operation());
    setRequest(m_inner->request());
    setUrl(m_inner->url());
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);

    connect(m_inner, &QNetworkReply::metaDataChanged, this, [this] {
        takeMetaData();
        emit metaDataChanged();
    });
    connect(m_inner, &QNetworkReply::readyRead, this, [this] {
        if (takeBody())
            emit readyRead();
    });
    connect(m_inner, &QNetworkReply::downloadProgress, this, &QNetworkReply::downloadProgress);
    connect(m_inner, &QNetworkReply::uploadProgress, this, &QNetworkReply::uploadProgress);
    // The reader lets a reply go as soon as it reports an error, and a reply
    // let go before Qt's own has finished ends that one: Qt then reports its
    // error a second time. Reported together with the end, the error finds
    // Qt's reply finished.
    connect(m_inner, &QNetworkReply::errorOccurred, this, [this](NetworkError code) {
        takeMetaData();
        setError(code, m_inner->errorString());
        m_pendingError = code;
        if (m_inner->isFinished())
            finish();
    });
    connect(m_inner, &QNetworkReply::finished, this, [this] {
        takeMetaData();
        if (takeBody())
            finish();
    });
}

BoundReply::~BoundReply()
{
    if (m_inner) {
        endInner();
        m_inner->deleteLater();
    }
}

void BoundReply::abort()
{
    if (!isFinished())
        fail();
}

qint64 BoundReply::bytesAvailable() const
{
    return m_body.size() - m_readAt + QNetworkReply::bytesAvailable();
}

bool BoundReply::isSequential() const
{
    return true;
}

qint64 BoundReply::readData(char *data, qint64 maxSize)
{
    const qint64 left = m_body.size() - m_readAt;
    if (left == 0)
        return isFinished() ? -1 : 0;
    const qint64 count = qMin(maxSize, left);
    std::memcpy(data, m_body.constData() + m_readAt, size_t(count));
    m_readAt += count;
    if (m_readAt == m_body.size()) {
        m_body.clear();
        m_readAt = 0;
    }
    return count;
}

void BoundReply::takeMetaData()
{
    setUrl(m_inner->url());
    for (const RawHeaderPair &header : m_inner->rawHeaderPairs())
        setRawHeader(header.first, header.second);
    for (const QNetworkRequest::Attribute attribute :
        { QNetworkRequest::HttpStatusCodeAttribute, QNetworkRequest::HttpReasonPhraseAttribute, QNetworkRequest::RedirectionTargetAttribute,
            QNetworkRequest::ConnectionEncryptedAttribute, QNetworkRequest::OriginalContentLengthAttribute }) {
        const QVariant value = m_inner->attribute(attribute);
        if (value.isValid())
            setAttribute(attribute, value);
    }
}

void BoundReply::finish()
{
    if (isFinished())
        return;
    setFinished(true);
    if (m_pendingError != NoError)
        emit errorOccurred(m_pendingError);
    emit readChannelFinished();
    emit finished();
}

// Takes what arrived; false once the body has passed its bound and the
// reply has ended.
bool BoundReply::takeBody()
{
    if (isFinished())
        return false;
    const QByteArray chunk = m_inner->isOpen() ? m_inner->readAll() : QByteArray();
    m_received += chunk.size();
    if (m_received > MaxBody) {
        fail();
        return false;
    }
    if (m_body.isEmpty())
        m_body = chunk;
    else
        m_body.append(chunk);
    return true;
}

// Qt's request is ended through the inner reply's own ties, which only this
// reply holds, so that its network thread lets the connection go.
void BoundReply::endInner()
{
    if (!m_inner)
        return;
    disconnect(m_inner, nullptr, this, nullptr);
    m_inner->abort();
}

void BoundReply::fail()
{
    endInner();
    m_body.clear();
    m_readAt = 0;
    setError(OperationCanceledError, tr("Operation canceled"));
    setFinished(true);
    emit errorOccurred(OperationCanceledError);
    emit readChannelFinished();
    emit finished();
}
