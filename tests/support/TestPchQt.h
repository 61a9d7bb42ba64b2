// The shared headers of the test programs that drive forms: those of every
// test program and the Qt widgets most of them touch.
#pragma once

#include "TestPch.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDialog>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QTableWidget>
#include <QWidget>
