// The least a window with the panel's toolkit features can cost: the same
// modules, one progress bar, one file dialog and one worker, nothing else.
import QtQuick 2.0
import QtQuick.Window 2.0
import QtQuick.Dialogs 1.2
import QtQuick.Controls 1.4
import QtQuick.Controls.Styles 1.4

Rectangle {
    width: 320
    height: 550
    color: "#d6d6d6"

    ProgressBar {
        width: 320
        height: 60
        value: 0.5
    }

    FileDialog {
        title: "Please choose a file"
        nameFilters: ["Binary Files (*.bin)"]
        visible: false
    }

    WorkerScript {
        source: "floorworker.js"
    }
}
