import QtQuick 2.0
import QtQuick.Window 2.0
import "content"

Rectangle {
    id: main

    width: 320
    height: childrenRect.height
    color: "#d6d6d6"

    ListView {
    }
}
