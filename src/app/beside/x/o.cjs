/* Delimora skin: a Qt style sheet applied to the main window when this file is present.
   Every rule that sets a background also sets the text colour on it, so that the desktop's
   colour scheme, light or dark, never puts its own text colour on these backgrounds. */

QGroupBox {
    border: 1px solid #9aa5b4;
    border-radius: 4px;
    margin-top: 7px;
}

QGroupBox::title {
    subcontrol-origin: margin;
    left: 8px;
    padding: 0 3px;
}

QPushButton {
    color: #1d2b3a;
    background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #fbfcfd, stop: 1 #dde3ea);
    border: 1px solid #8d99a8;
    border-radius: 4px;
}

QPushButton:hover {
    background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #ffffff, stop: 1 #cfe0f3);
    border-color: #3f7cc4;
}

QPushButton:pressed {
    background-color: #c3d6ec;
}

QPushButton:disabled {
    color: #8a949e;
}

QLineEdit {
    border: 1px solid #9aa5b4;
    border-radius: 3px;
    padding: 0 3px;
    color: #1d2b3a;
    background: #ffffff;
    selection-color: #ffffff;
    selection-background-color: #2f6db5;
}

QLineEdit:disabled {
    color: #5f6b78;
    background: #eef0f2;
}

QProgressBar {
    border: 1px solid #8d99a8;
    border-radius: 4px;
    color: #1d2b3a;
    background: #ffffff;
    text-align: center;
}

QProgressBar::chunk {
    background-color: #8fbbe8;
}
