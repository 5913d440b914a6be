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
QIcon loadIcoIcon(const QString &path);

#endif // ICOICON_H
