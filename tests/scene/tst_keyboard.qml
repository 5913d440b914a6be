import Burnlight.Test 1.0
import QtQuick 2.0
import QtTest 1.2

// The panel without a mouse: where the keyboard starts, the order Tab
// follows, what Space and Return do, and when the focus mark shows.
Item {
    id: root

    width: 320
    height: 620

    PanelTestCase {
        name: "Keyboard"

        function init() {
            loadPanel();
        }

        function descendants(item) {
            var all = [];
            for (var i = 0; i < item.children.length; ++i) {
                all.push(item.children[i]);
                all = all.concat(descendants(item.children[i]));
            }
            return all;
        }

        // The outlines of the focus mark that show now.
        function shownMarks() {
            return descendants(p.panel).filter(function(o) {
                return o.hasOwnProperty("border") && o.border.width === 3 && o.visible && o.opacity > 0;
            });
        }

        // The part of the panel that holds the keyboard.
        function keyboardPart() {
            var parts = {
                "ip": p.ipAddr.front,
                "ip field": p.ipAddr.back,
                "password": p.password.front,
                "password field": p.password.back,
                "mac": p.macAddr.front,
                "file": p.fileImage,
                "button": p.readyButton
            };
            for (var name in parts) {
                if (parts[name].activeFocus)
                    return name;
            }
            return "none";
        }

        function test_tabOrder_data() {
            return [{
                "tag": "Tab",
                "password": false,
                "key": Qt.Key_Tab,
                "order": ["mac", "file", "button", "ip", "mac"]
            }, {
                "tag": "Shift+Tab",
                "password": false,
                "key": Qt.Key_Backtab,
                "order": ["button", "file", "mac", "ip", "button"]
            }, {
                "tag": "Tab with the password bar shown",
                "password": true,
                "key": Qt.Key_Tab,
                "order": ["password", "mac", "file", "button", "ip"]
            }, {
                "tag": "Shift+Tab with the password bar shown",
                "password": true,
                "key": Qt.Key_Backtab,
                "order": ["button", "file", "mac", "password", "ip"]
            }];
        }

        function test_tabOrder(data) {
            if (data.password)
                p.password.show();
            tryCompare(p.ipAddr.front, "activeFocus", true, 2000, "the keyboard starts on the IP bar");
            var visited = [];
            for (var i = 0; i < data.order.length; ++i) {
                keyClick(data.key);
                visited.push(keyboardPart());
            }
            compare(visited, data.order);
        }

        function test_pressOpens_data() {
            return [{
                "tag": "Space",
                "key": Qt.Key_Space
            }, {
                "tag": "Return",
                "key": Qt.Key_Return
            }, {
                "tag": "Enter",
                "key": Qt.Key_Enter
            }];
        }

        function test_pressOpens(data) {
            tryCompare(p.ipAddr.front, "activeFocus", true, 2000);
            keyClick(data.key);
            verify(p.ipAddr.opened);
            waitTurnedUp(p.ipAddr);
            compare(keyboardPart(), "ip field");
            typeText("1.2");
            compare(p.ipAddr.text, "1.2");
        }

        // Return confirms in the field as with the mouse, and the same key
        // must not open the bar again once the field has closed it.
        function test_returnInFieldClosesForGood() {
            var opens = makeSpy(p.ipAddr, "hasOpened");
            keyClick(Qt.Key_Space);
            waitTurnedUp(p.ipAddr);
            typeText("300.1.1.1");
            keyClick(Qt.Key_Return);
            compare(p.ipAddr.label, "Invalid IP");
            compare(p.ipAddr.opened, false);
            compare(opens.count, 1);
            tryCompare(p.ipAddr, "side", Flipable.Front, 5000);
            compare(p.ipAddr.opened, false, "still closed once the card has turned");
            compare(keyboardPart(), "ip", "the keyboard stays on the bar");
            keyClick(Qt.Key_Tab);
            compare(keyboardPart(), "mac");
        }

        // Space on the file picture does what its click does.
        function test_filePictureOpensDialog() {
            keyClick(Qt.Key_Tab);
            keyClick(Qt.Key_Tab);
            compare(keyboardPart(), "file");
            keyClick(Qt.Key_Space);
            tryCompare(p.fileDialog, "visible", true, 2000);
            p.fileDialog.close();
        }

        function test_buttonNamesMissingStep() {
            p.readyButton.labelFront = "Ready";
            p.readyButton.forceActiveFocus();
            keyClick(Qt.Key_Return);
            compare(p.readyButton.labelFront, "Insert valid IP");
        }

        // A mouse user never sees the mark; the keyboard brings it, and it
        // follows the keyboard.
        function test_focusMark() {
            mouseClick(p.ipAddr);
            waitTurnedUp(p.ipAddr);
            typeText("300.1.1.1");
            keyClick(Qt.Key_Return);
            tryCompare(p.ipAddr, "side", Flipable.Front, 5000);
            compare(shownMarks().length, 0, "typing and Return in a field are not navigation");
            keyClick(Qt.Key_Tab);
            compare(keyboardPart(), "mac");
            var marks = shownMarks();
            compare(marks.length, 1);
            verify(marks[0].parent === p.macAddr.front);
            keyClick(Qt.Key_Tab);
            marks = shownMarks();
            compare(marks.length, 1);
            verify(marks[0].parent === p.fileImage);
        }

        // Closing a bar that the keyboard is not on leaves the keyboard
        // where it is.
        function test_passwordHideKeepsKeyboard() {
            p.password.show();
            keyClick(Qt.Key_Tab);
            compare(keyboardPart(), "password");
            p.password.hide();
            compare(keyboardPart(), "mac", "the keyboard goes on to the next bar");
        }
    }
}
