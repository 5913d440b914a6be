#ifndef SCENEFILESELECTION_H
#define SCENEFILESELECTION_H

#include <QObject>
#include <QPointer>
#include <QQmlAbstractUrlInterceptor>

class QQmlEngine;
class QQmlFileSelector;

// Confines an engine's QQmlFileSelector to the scene's own files, the
// embedded resources. The selector looks for "+selector" folders beside every
// file the engine loads, the toolkit's modules on disk included, which have
// none; those look-ups are a measurable part of start-up. Files on disk are
// taken as they are named.
//
// It stands in front of the selector as the engine's URL interceptor and is
// the selector's child, so it goes with it, and the selector's own
// interceptor, which it calls, outlives it. QQmlFileSelector::get() no longer
// finds the selector from the engine.
class SceneFileSelection : public QObject, public QQmlAbstractUrlInterceptor {
public:
    // selector must be the engine's current interceptor's owner, as it is
    // right after being made for the engine.
    SceneFileSelection(QQmlEngine *engine, QQmlFileSelector *selector);
    ~SceneFileSelection() override;

    // Called from the engine's loader thread too; it changes nothing.
    QUrl intercept(const QUrl &url, DataType type) override;

private:
    QPointer<QQmlEngine> m_engine;
    QQmlAbstractUrlInterceptor *m_selection;
};

#endif // SCENEFILESELECTION_H
