#ifndef ICOICON_H
#define ICOICON_H

#include <QIcon>
#include <QString>

// An icon read from a multi-image .ico file that decodes each image only when
// a pixmap of that size is first asked for. A plain QIcon decodes all of them
// at once (ten images, up to 512 pixels, for the product icon), which the
// start-up would wait for although a window asks for one or two sizes, and on
// some platforms for none. It offers the same sizes and picks, scales and
// styles pixmaps exactly as a plain QIcon of the same file does. Falls back to
// a plain QIcon for anything that is not a readable .ico file.
//
// With largestSide above 0 the icon holds only the images no wider or higher
// than that, and answers as a plain QIcon of just those images would.
QIcon loadIcoIcon(const QString &path, int largestSide = 0);

#endif // ICOICON_H
