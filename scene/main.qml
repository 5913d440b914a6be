import QtQuick 2.0
import QtQuick.Window 2.0
import "content"

Rectangle {
    id: main

    width: 320
    height: childrenRect.height
    color: Colours.background

    ListView {
    }
}
