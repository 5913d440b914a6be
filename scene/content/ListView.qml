import QtQuick 2.0

Rectangle {
    objectName: "workflowPanel"
    color: "#d6d6d6"
    width: parent.width
    height: 550
    z: 2
}
