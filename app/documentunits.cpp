// Hands the QML engine the byte code that qmlcachegen compiled for the
// scene's QML documents at build time, by the resource paths the documents
// are loaded from. Qt's generated loader registers byte code only for
// resource paths that end in .qml or .js; the scene names its documents
// without (qrc:/main, qrc:/content/ListView), so without this the engine
// would compile every one of them again at each start. The list of compiled
// documents, document_units.inc, is written by documentunits.cmake.
#include <QDir>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlprivate.h>

#define BURNLIGHT_DOCUMENT_UNIT(path, symbol)                                                                                              \
    namespace QmlCacheGeneratedCode::symbol {                                                                                              \
    extern const unsigned char qmlData[];                                                                                                  \
    }
#include "document_units.inc"
#undef BURNLIGHT_DOCUMENT_UNIT

namespace {

struct DocumentUnit {
    const char *path;
    QQmlPrivate::CachedQmlUnit unit;
};

#define BURNLIGHT_DOCUMENT_UNIT(path, symbol)                                                                                              \
    { path, { reinterpret_cast<const QV4::CompiledData::Unit *>(QmlCacheGeneratedCode::symbol::qmlData), nullptr, nullptr } },
const DocumentUnit documentUnits[] = {
#include "document_units.inc"
};
#undef BURNLIGHT_DOCUMENT_UNIT

// Called by the engine, from any thread that loads a document or a script,
// before it reads the source.
const QQmlPrivate::CachedQmlUnit *lookUpDocument(const QUrl &url)
{
    if (url.scheme().compare(QLatin1String("qrc"), Qt::CaseInsensitive) != 0)
        return nullptr;
    QString path = QDir::cleanPath(url.path());
    if (!path.startsWith(QLatin1Char('/')))
        path.prepend(QLatin1Char('/'));
    for (const DocumentUnit &document : documentUnits) {
        if (path == QLatin1String(document.path))
            return &document.unit;
    }
    return nullptr;
}

void registerDocumentUnits()
{
    QQmlPrivate::RegisterQmlUnitCacheHook registration;
    registration.version = 0;
    registration.lookupCachedQmlUnit = &lookUpDocument;
    QQmlPrivate::qmlregister(QQmlPrivate::QmlUnitCacheHookRegistration, &registration);
}

} // namespace

// Before main(), as the resources themselves are registered.
Q_CONSTRUCTOR_FUNCTION(registerDocumentUnits)
