import QtQuick 2.0

Flipable {
    id: flipBar

    property string label: ""
    property string placeHolder: ""
    property alias text: lineInput.text
    property alias frontColor: front.color
    property alias backColor: back.color
    property bool opened: false
    property bool flipped: false

    height: 60
    width: parent.width

    signal ok()
    signal hasOpened()
    signal hasClosed()

    // Deliberately unguarded: the click handler checks `opened` itself, and a
    // holder calling this on an open bar turns the card back to the caption.
    function open() {
        flipped = !flipped;
        // Forced, because the field sits inside two focus scopes (the back
        // face and the field itself) and plain focus would stop at the first.
        lineInput.forceActiveFocus();
        opened = true;
        hasOpened();
    }

    function close() {
        if (!opened)
            return;
        flipped = !flipped;
        opened = false;
        hasClosed();
    }

    front: Rectangle {
        id: front
        width: flipBar.width
        height: flipBar.height
        color: "#999999"

        Rectangle {
            width: parent.width
            height: 1
            color: "#c1c1c1"
        }

        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: "#707070"
        }

        MouseArea {
            id: mouseArea
            anchors.fill: parent

            // The front face can still be showing while the bar is open: in
            // the first half of the opening turn, or after open() on an open bar.
            onClicked: {
                if (!flipBar.opened)
                    flipBar.open();
                else if (lineInput.activeFocus)
                    flipBar.close();
                else
                    lineInput.forceActiveFocus();
            }
        }

        Text {
            anchors.left: parent.left
            anchors.leftMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            text: flipBar.label
            font.pixelSize: 18
            color: "#ffffff"
        }
    }

    back: FocusScope {
        width: flipBar.width
        height: flipBar.height

        Rectangle {
            id: back
            anchors.fill: parent
            color: "#999999"

            Rectangle {
                width: parent.width
                height: 1
                color: "#c1c1c1"
            }

            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: "#707070"
            }

            LineInput {
                id: lineInput
                anchors.fill: parent
                anchors.margins: 6
                placeholder: flipBar.placeHolder
                // Closing drops the keyboard focus with it.
                focus: flipBar.opened

                onAccepted: flipBar.ok()
            }
        }
    }

    transform: Rotation {
        id: rotation
        origin.x: flipBar.width / 2
        origin.y: flipBar.height / 2
        axis.x: 1
        axis.y: 0
        axis.z: 0
        angle: 0
    }

    states: State {
        name: "back"
        when: flipBar.flipped

        PropertyChanges {
            target: rotation
            angle: 180
        }
    }

    transitions: Transition {
        NumberAnimation {
            target: rotation
            property: "angle"
            duration: 250
        }
    }
}
