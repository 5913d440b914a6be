import Burnlight.Test 1.0
import QtQuick 2.0
import QtQuick.Window 2.2
import QtTest 1.2

// The panel's look at each stage of the workflow, with the keyboard's focus
// mark on each part, and with each bar opened again in the colour of its
// state, pixel for pixel against the reference pictures in tests/golden/.
// A frame that differs is written with a difference picture beside the
// build; the references are redrawn on purpose by tools/screenshots.sh,
// which also gives the README its pictures.
//
// Every pixel must match exactly: the software renderer draws the same
// pixels for the same scene, fonts and Qt, so any tolerance would only hide
// the one-pixel lines and small colour steps this test is here to notice.
Item {
    id: root

    width: 320
    height: 620

    PanelTestCase {
        id: golden

        // The faces whose turns must have ended before a frame is taken.
        readonly property var flipBars: ["ipAddr", "password", "macAddr", "readyButton"]
        readonly property string referenceDir: Fixture.env("BURNLIGHT_GOLDEN_DIR")
        readonly property string outputDir: Fixture.env("BURNLIGHT_GOLDEN_OUT")
        // Set by tools/screenshots.sh: the frames become the new references.
        readonly property string updateDir: Fixture.env("BURNLIGHT_GOLDEN_UPDATE")

        // Every bar at rest, its card wholly on the side it is meant to show.
        function settled() {
            return flipBars.every(function(name) {
                var bar = p[name];
                return bar.transform[0].angle === (bar.flipped ? 180 : 0);
            });
        }

        // Keeps a frame that the panel shows only for a while: the timer that
        // would end it is stopped the moment it starts.
        function hold(timer) {
            timer.runningChanged.connect(function() {
                if (timer.running)
                    timer.stop();
            });
        }

        function buttonErrorTimer() {
            var objects = p.readyButton.resources;
            for (var i = 0; i < objects.length; ++i) {
                if (String(objects[i]).indexOf("QQmlTimer") === 0)
                    return objects[i];
            }
            fail("the button has no timer");
        }

        // A device identified with its MAC read, and an image written for it.
        function identified(ip, config, fileName, trailer) {
            verify(Fixture.startDevice(ip, 80, config));
            if (fileName)
                Fixture.writeImage(Fixture.workDir() + "/" + fileName, 4096, trailer);
            testAddress(ip);
            tryCompare(p.macAddr, "label", defaultMac, 15000);
        }

        function readyToFlash(ip, config, fileName, trailer) {
            identified(ip, config, fileName, trailer);
            chooseFile(Fixture.workDir() + "/" + fileName);
            waitTurnedUp(p.readyButton);
        }

        // A device that never answers and whose MAC lookup never ends: the
        // panel stays on "Testing IP Address" for as long as the frame needs.
        function testing(ip) {
            verify(Fixture.startDevice(ip, 80, {
                "faults": {
                    "*": "silent"
                },
                "arp": {
                    "hang": true
                }
            }));
            enterIp(ip);
            // The panel gives up on a silent device after 3 s; a slow run
            // must not race that.
            p.resp.stop();
            compare(p.ipAddr.label, "Testing IP Address");
            compare(p.macAddr.label, "Retrieving MAC Address");
        }

        // Keys from the panel's first part until the keyboard is on the
        // given one, which then carries the focus mark.
        function keysTo(keys, part) {
            tryCompare(p.ipAddr.front, "activeFocus", true, 2000, "the keyboard starts on the IP bar");
            for (var i = 0; i < keys.length; ++i)
                keyClick(keys[i]);
            verify(part.activeFocus, "the keyboard is not on " + part);
        }

        function initTestCase() {
            // The password frame has the caret in its field: steady, it is
            // drawn as in the lit half of its blink, whenever the frame is taken.
            Fixture.setCursorFlashTime(0);
            // The references are drawn at one device pixel per pixel with the
            // system's default face, which fonts-dejavu-core provides.
            compare(Screen.devicePixelRatio, 1, "device pixels per pixel (QT_SCALE_FACTOR and the like must not be set)");
            var text = createTemporaryQmlObject("import QtQuick 2.0; Text { font.pixelSize: 18; text: \"IP Address\" }", golden);
            compare(text.fontInfo.family, "DejaVu Sans", "the default face (tools/setup.sh installs fonts-dejavu-core)");
            verify(updateDir !== "" || (referenceDir !== "" && outputDir !== ""), "BURNLIGHT_GOLDEN_DIR and BURNLIGHT_GOLDEN_OUT are not set");
            if (outputDir !== "")
                verify(Fixture.makeDir(outputDir));
        }

        function init() {
            loadPanel();
        }

        function test_frame_data() {
            return [{
                "tag": "start",
                "reach": function() {
                }
            }, {
                "tag": "testing-address",
                "reach": function() {
                    testing(Fixture.address(0, 91));
                }
            }, {
                "tag": "password-asked",
                "reach": function() {
                    verify(Fixture.startDevice(Fixture.address(0, 92), 80, {
                        "family": "KV2600",
                        "password": "s3cret"
                    }));
                    testAddress(Fixture.address(0, 92));
                    waitTurnedUp(p.password);
                    // The panel grows by the password bar on the next layout;
                    // by how much is the frame's to show.
                    tryVerify(function() {
                        return scene.height > 550;
                    }, 5000);
                }
            }, {
                "tag": "identified",
                "reach": function() {
                    identified(Fixture.address(0, 93), {
                        "family": "WIFI",
                        "revision": "B"
                    });
                    compare(p.readyButton.labelFront, "Drag and drop valid file");
                }
            }, {
                "tag": "ready-to-flash",
                "reach": function() {
                    readyToFlash(Fixture.address(0, 94), {
                        "family": "WIFI",
                        "revision": "B"
                    }, "wifi.bin", "QRVC");
                    compare(p.readyButton.labelBack, "Click here to flash file");
                }
            }, {
                "tag": "flashing",
                "reach": function() {
                    readyToFlash(Fixture.address(0, 95), {
                        "family": "WIFI",
                        "revision": "B",
                        "flash": {
                            "progress": [0, 12, 27, 42],
                            "hang": true
                        }
                    }, "wifi.bin", "QRVC");
                    clickButtonBack();
                    tryCompare(p.readyButton, "labelFront", "42%", 15000);
                }
            }, {
                "tag": "complete",
                "reach": function() {
                    readyToFlash(Fixture.address(0, 96), {
                        "family": "POE",
                        "revision": "B",
                        "flash": {
                            "progress": [0, 50, 100]
                        }
                    }, "poe.bin", "QRVA");
                    hold(p.completeTimer);
                    clickButtonBack();
                    tryCompare(p.readyButton, "labelBack", "Complete", 15000);
                }
            }, {
                "tag": "invalid-file",
                "reach": function() {
                    identified(Fixture.address(0, 97), {
                        "family": "POE",
                        "revision": "B"
                    }, "wifi.bin", "QRVC");
                    hold(buttonErrorTimer());
                    chooseFile(Fixture.workDir() + "/wifi.bin");
                    tryCompare(p.readyButton, "labelBack", "Invalid file for selected device", 5000);
                }
            }, {
                "tag": "flash-error",
                "reach": function() {
                    readyToFlash(Fixture.address(0, 98), {
                        "family": "KV2600",
                        "revision": "B",
                        "flash": {
                            "progress": [0, 40],
                            "lines": ["ERROR: verify failed at block 7\r\n"]
                        }
                    }, "kv.bin", "QRVE");
                    hold(buttonErrorTimer());
                    clickButtonBack();
                    tryCompare(p.readyButton, "labelBack", "Error during flash, try again.", 15000);
                }
            }, {
                // The keyboard's view: the mark on each part it reaches.
                "tag": "keyboard-ip",
                "reach": function() {
                    keysTo([Qt.Key_Backtab, Qt.Key_Tab], p.ipAddr.front);
                }
            }, {
                "tag": "keyboard-password",
                "reach": function() {
                    verify(Fixture.startDevice(Fixture.address(0, 101), 80, {
                        "family": "KV2600",
                        "password": "s3cret"
                    }));
                    testAddress(Fixture.address(0, 101));
                    waitTurnedUp(p.password);
                    // Out of the open bar and back into its field.
                    keyClick(Qt.Key_Backtab);
                    keysTo([Qt.Key_Tab], p.password.back);
                    typeText("s3");
                }
            }, {
                "tag": "keyboard-mac",
                "reach": function() {
                    keysTo([Qt.Key_Tab], p.macAddr.front);
                }
            }, {
                "tag": "keyboard-file",
                "reach": function() {
                    keysTo([Qt.Key_Tab, Qt.Key_Tab], p.fileImage);
                }
            }, {
                "tag": "keyboard-button",
                "reach": function() {
                    keysTo([Qt.Key_Backtab], p.readyButton);
                }
            }, {
                // The picture given the keyboard without a key, as assistive
                // technology gives it, then opened with Space and a file
                // chosen in the dialog.
                "tag": "keyboard-file-chosen",
                "reach": function() {
                    identified(Fixture.address(0, 102), {
                        "family": "WIFI",
                        "revision": "B"
                    }, "wifi.bin", "QRVC");
                    p.fileImage.forceActiveFocus();
                    keyClick(Qt.Key_Space);
                    tryCompare(p.fileDialog, "visible", true, 2000);
                    p.fileDialog.close();
                    chooseFile(Fixture.workDir() + "/wifi.bin");
                    // A desktop hands the keyboard back to the window that
                    // opened the dialog; the offscreen platform leaves that
                    // to the program.
                    root.Window.window.requestActivate();
                    tryCompare(p.fileImage, "activeFocus", true, 2000);
                    waitTurnedUp(p.readyButton);
                }
            }, {
                // Each bar opened again in the colour of its state.
                "tag": "ip-reopened-testing",
                "reach": function() {
                    testing(Fixture.address(0, 103));
                    openBar(p.ipAddr);
                }
            }, {
                "tag": "ip-reopened-invalid",
                "reach": function() {
                    enterIp("300.1.1.1");
                    compare(p.ipAddr.label, "Invalid IP");
                    openBar(p.ipAddr);
                }
            }, {
                "tag": "ip-reopened-identified",
                "reach": function() {
                    identified(Fixture.address(0, 104), {
                        "family": "POE",
                        "revision": "A"
                    });
                    openBar(p.ipAddr);
                }
            }, {
                "tag": "mac-reopened-retrieving",
                "reach": function() {
                    testing(Fixture.address(0, 105));
                    openBar(p.macAddr);
                }
            }, {
                "tag": "mac-reopened-invalid",
                "reach": function() {
                    enterText(p.macAddr, "00:1A:2B");
                    compare(p.macAddr.label, "Invalid MAC");
                    openBar(p.macAddr);
                }
            }, {
                "tag": "mac-reopened-identified",
                "reach": function() {
                    identified(Fixture.address(0, 106), {
                        "family": "KV2600",
                        "revision": "A"
                    });
                    openBar(p.macAddr);
                }
            }, {
                // The device refused the password typed: the panel opens the
                // bar again, emptied, under a red IP bar.
                "tag": "password-refused",
                "reach": function() {
                    verify(Fixture.startDevice(Fixture.address(0, 107), 80, {
                        "family": "KV2600",
                        "password": "s3cret"
                    }));
                    testAddress(Fixture.address(0, 107));
                    waitTurnedUp(p.password);
                    typeText("nope");
                    keyClick(Qt.Key_Return);
                    tryCompare(p.ipAddr, "label", "Incorrect Password", 15000);
                    waitTurnedUp(p.password);
                    compare(p.password.text, "");
                }
            }];
        }

        function test_frame(data) {
            data.reach();
            tryVerify(settled, 5000, "the bars are still turning");
            if (updateDir !== "") {
                verify(Fixture.grabItem(scene, updateDir + "/" + data.tag + ".png"), "no frame taken");
                return;
            }
            var actual = outputDir + "/" + data.tag + ".png";
            var diff = outputDir + "/" + data.tag + "-diff.png";
            var expected = referenceDir + "/" + data.tag + ".png";
            verify(Fixture.grabItem(scene, actual), "no frame taken");
            var differing = Fixture.compareImages(actual, expected, diff);
            if (differing === 0)
                Fixture.removeFile(actual);
            compare(differing, 0, data.tag + ": pixels that differ from " + expected + "; this run's frame is " + actual + ", the differences (magenta) are in " + diff + ". If the look is meant to change, redraw the references with tools/screenshots.sh");
        }

        name: "Golden"
    }
}
