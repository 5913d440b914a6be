// A window holding one rectangle: what any Qt Quick program pays.
import QtQuick 2.0

Rectangle {
    width: 320
    height: 550
    color: "#d6d6d6"
}
