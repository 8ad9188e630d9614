#pragma once
// The interface texts of the report windows and their property panels. A
// window sets them when it is made and again when the interface language
// changes; a panel is made anew each time it is shown, so it takes the
// language of that moment.

#include "platform/rtl/resource_strings.h"

// Words the dialog and the panels share.
RESOURCESTRING(SReportPen, "Pen");
RESOURCESTRING(SReportFill, "Fill");
RESOURCESTRING(SReportBrush, "Brush");
RESOURCESTRING(SReportText, "Text");
RESOURCESTRING(SReportColor, "Color");
RESOURCESTRING(SReportStyle, "Style");
RESOURCESTRING(SReportWidth, "Width");
RESOURCESTRING(SReportHeight, "Height");
RESOURCESTRING(SReportAngle, "Angle");
RESOURCESTRING(SReportFont, "Font");
RESOURCESTRING(SReportBackground, "Background");
RESOURCESTRING(SReportOpaque, "Opaque");
RESOURCESTRING(SReportVisible, "Visible");
RESOURCESTRING(SReportOk, "Ok");
RESOURCESTRING(SReportCancel, "Cancel");

// The editor's tool bar hints, in the bar's order.
RESOURCESTRING(SReportOpenHint, "Open Report");
RESOURCESTRING(SReportSaveHint, "Save Report");
RESOURCESTRING(SReportSaveAsHint, "Save Report as");
RESOURCESTRING(SReportDeleteHint, "Delete Report");
RESOURCESTRING(SReportPrintHint, "Print");
RESOURCESTRING(SReportPictureHint, "Create Picture");
RESOURCESTRING(SReportZoomOutHint, "Zoom Out");
RESOURCESTRING(SReportZoomInHint, "Zoom In");
RESOURCESTRING(SReportFitHint, "Fit to Screen");
RESOURCESTRING(SReportActualSizeHint, "Actual Size");
RESOURCESTRING(SReportPropertyHint, "Property Pen,Brush,Font");
RESOURCESTRING(SReportPickHint, "Pick Tool");
RESOURCESTRING(SReportTextHint, "Text");
RESOURCESTRING(SReportTextInRectHint, "Text in Rect");
RESOURCESTRING(SReportRectangleHint, "Rectangle");
RESOURCESTRING(SReportRoundRectHint, "Round rectangle");
RESOURCESTRING(SReportEllipseHint, "Ellipse");
RESOURCESTRING(SReportPoligoneHint, "Poligone");
RESOURCESTRING(SReportPolylineHint, "Polyline");
// The editor's tree menu and zoom status.
RESOURCESTRING(SReportTreeDelete, "Delete");
RESOURCESTRING(SReportTreeCopy, "Copy");
RESOURCESTRING(SReportTreeVisible, "Visible");
RESOURCESTRING(SReportZoomStatus, "Zoom: ");

// "Property graphic objects".
RESOURCESTRING(SShapePropertyCaption, "Property graphic objects");
RESOURCESTRING(SShapePropertyString, "String");
RESOURCESTRING(SShapePropertyRatio, "High / Width");
RESOURCESTRING(SShapePropertySize, "Size, pixel");
RESOURCESTRING(SShapePropertyAlignment, "Alignment, pixel");

// The shape panel.
RESOURCESTRING(SShapePanelRectangle, "Properties RECTANGLE");
RESOURCESTRING(SShapePanelRoundRect, "Properties ROUNDRECTANGLE");
RESOURCESTRING(SShapePanelEllipse, "Properties ELLIPSE");
RESOURCESTRING(SShapePanelText, "Properties TEXT");
RESOURCESTRING(SShapePanelPolygon, "Properties POLYGON");
RESOURCESTRING(SShapePanelPolyline, "Properties POLILINE");
RESOURCESTRING(SShapePanelOther, "Properties");
RESOURCESTRING(SShapePanelPosition, "Position, pixels");
RESOURCESTRING(SShapePanelLeft, "Left");
RESOURCESTRING(SShapePanelRight, "Right");
RESOURCESTRING(SShapePanelTop, "Top");
RESOURCESTRING(SShapePanelBottom, "Bottom");
RESOURCESTRING(SShapePanelNodes, "Nodes");
RESOURCESTRING(SShapePanelAlign, "Align");
RESOURCESTRING(SShapePanelPickNode, "Pick tool");
RESOURCESTRING(SShapePanelAddNode, "Add at start/end");
RESOURCESTRING(SShapePanelDeleteNode, "Delete Node");
RESOURCESTRING(SShapePanelInsertNode, "Insert Node");
RESOURCESTRING(SShapePanelMoveNode, "Move Node");

// The all-shapes panel.
RESOURCESTRING(SReportPanelTitle, "Property for all objects");
RESOURCESTRING(SReportPanelTransparent, "Transparent");
RESOURCESTRING(SReportPanelRestore, "Restore property");
