import QtQuick 2.0
import QtQuick.Controls 1.4
import QtQuick.Controls.Styles 1.4

Flipable {
    id: buttonBar

    property string labelBack: ""
    property string labelFront: ""
    property bool opened: false
    property bool ip: false
    property bool mac: false
    property bool bin: false
    // Kept here for the holder, which hands them to the flashing step later.
    property string ipAddr: ""
    property string macAddr: ""
    property string file: ""
    property string type: ""
    property bool complete: false
    property alias frontColor: front.color
    property alias backColor: back.color
    // True shows the bar; the name is the holder's.
    property alias noProg: prog.visible
    property alias progress: prog.value
    property bool flipped: false

    height: 60
    width: parent.width

    signal hasOpened()
    signal buttonClicked()

    // Guarded, unlike the input bars: error() calls it on a card that may
    // already be open, and toggling would turn that card away.
    function open() {
        if (opened)
            return;
        flipped = !flipped;
        opened = true;
        hasOpened();
    }

    function close() {
        if (!opened)
            return;
        flipped = !flipped;
        opened = false;
    }

    function error(t) {
        labelBack = t;
        // Stays red after the card turns back, until the holder recolours it.
        backColor = "#f73e3e";
        open();
        // start() leaves a running timer alone, so a burst of errors is shown
        // for two seconds from the first one, not extended by each.
        errorTimer.start();
    }

    Timer {
        id: errorTimer
        interval: 2000
        repeat: false
        running: false

        onTriggered: buttonBar.close()
    }

    front: Rectangle {
        id: front
        width: buttonBar.width
        height: buttonBar.height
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
            color: "#999999"
        }

        ProgressBar {
            id: prog
            objectName: "progressbar"
            anchors.fill: parent
            visible: false

            style: ProgressBarStyle {
                background: Rectangle {
                    color: "#999999"
                }
                progress: Rectangle {
                    color: "#69C56E"
                }
            }
        }

        Text {
            anchors.centerIn: parent
            text: buttonBar.labelFront
            font.pixelSize: 18
            color: "#ffffff"
        }

        MouseArea {
            id: mouseAreaFront
            anchors.fill: parent

            // Names only the first missing step, in the order the
            // technician works through them.
            onClicked: {
                if (!buttonBar.ip)
                    buttonBar.labelFront = "Insert valid IP";
                else if (!buttonBar.mac)
                    buttonBar.labelFront = "Insert valid MAC";
                else if (!buttonBar.bin)
                    buttonBar.labelFront = "Drag and drop valid file";
            }
        }
    }

    back: FocusScope {
        width: buttonBar.width
        height: buttonBar.height

        Rectangle {
            id: back
            anchors.fill: parent
            color: "#69C56E"

            Rectangle {
                width: parent.width
                height: 1
                color: "#999999"
            }

            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: "#999999"
            }

            Text {
                anchors.centerIn: parent
                text: buttonBar.labelBack
                font.pixelSize: 18
                color: "#ffffff"
            }

            MouseArea {
                id: mouseAreaBack
                anchors.fill: parent

                onClicked: {
                    // First, while the card is still open: the holder starts
                    // the flash from this signal.
                    buttonBar.buttonClicked();
                    if (!buttonBar.complete && buttonBar.ip && buttonBar.mac && buttonBar.bin) {
                        buttonBar.labelFront = "0%";
                        prog.visible = true;
                        buttonBar.close();
                    }
                }
            }
        }
    }

    transform: Rotation {
        id: rotation
        origin.x: buttonBar.width / 2
        origin.y: buttonBar.height / 2
        axis.x: 1
        axis.y: 0
        axis.z: 0
        angle: 0
    }

    states: State {
        name: "back"
        when: buttonBar.flipped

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
