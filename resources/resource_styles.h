/* Window, dialog and control style values used by the resource scripts. The resource
   compiler runs here without the Windows headers, so the few values the scripts need are
   spelled out (they are the platform's published constants). */
#ifndef QV_RESOURCE_STYLES_H
#define QV_RESOURCE_STYLES_H

#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_VISIBLE 0x10000000L
#define WS_CAPTION 0x00C00000L
#define WS_SYSMENU 0x00080000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L

#define DS_MODALFRAME 0x0080L
#define DS_SETFONT 0x0040L
#define DS_CENTER 0x0800L

#define SS_BLACKFRAME 0x0007L

/* Class atom of the predefined static control. A quoted class name would be stored as a
   string by the resource compiler; the atom is what the dialog manager expects. */
#define QV_STATIC_CLASS 0x0082

/* Every dialog of the plug-ins: a modal frame with a caption, in the font of the template. */
#define QV_DIALOG_STYLE \
    (DS_MODALFRAME | DS_SETFONT | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU)

/* Version block values: a 32-bit Windows library. */
#define QV_VOS_NT_WINDOWS32 0x00040004L
#define QV_VFT_DLL 0x00000002L

#endif
