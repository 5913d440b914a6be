#ifndef ICOICON_H
#define ICOICON_H

#include <QIcon>
#include <QString>

// An icon read from a multi-image .ico file that turns an image into a pixmap
// only when that size is first asked for. A plain QIcon decodes all of its
// images at once (ten, up to 512 pixels, for the product icon) on the thread
// that loads it, which start-up would wait for, although most platforms ask
// for one or two sizes. It offers the same sizes and picks, scales and styles
// pixmaps exactly as a plain QIcon of the same file does. Falls back to a
// plain QIcon for anything that is not a readable .ico file.
//
// With largestSide above 0 the icon holds only the images no wider or higher
// than that, and answers as a plain QIcon of just those images would.
//
// With decodeAhead, every image is decoded at once on a thread of its own, for
// a platform that asks for every size when the window is shown (X11): the
// scene is built meanwhile. Otherwise each image is decoded when asked for.
QIcon loadIcoIcon(const QString &path, int largestSide = 0, bool decodeAhead = false);

#endif // ICOICON_H
