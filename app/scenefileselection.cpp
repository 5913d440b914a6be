/*
 * Sits between a QML engine and its file selector, sending only qrc URLs on to the selector's own
 * interceptor.
 */
#include "scenefileselection.h"

#include <QQmlEngine>
#include <QQmlFileSelector>

SceneFileSelection::SceneFileSelection(QQmlEngine *engine, QQmlFileSelector *selector)
    : QObject(selector), m_engine(engine), m_selection(engine->urlInterceptor())
{
    engine->setUrlInterceptor(this);
}

SceneFileSelection::~SceneFileSelection()
{
    // The engine may outlive the selector; it must not call into either.
    if (m_engine && m_engine->urlInterceptor() == this)
        m_engine->setUrlInterceptor(nullptr);
}

QUrl SceneFileSelection::intercept(const QUrl &url, DataType type)
{
    // Scheme is matched without case; with no captured interceptor even qrc URLs come back
    // unchanged.
    if (m_selection && url.scheme().compare(QLatin1String("qrc"), Qt::CaseInsensitive) == 0)
        return m_selection->intercept(url, type);
    return url;
}
