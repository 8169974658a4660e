// Document/view: the document, its views, and the single-document template
// that makes the document, the frame and the view from their run-time classes.
#pragma once

#include <mfc/collections.h>
#include <mfc/controls.h>
#include <mfc/frame.h>

#include <list>

namespace mfc {

// Links a document to the views that show it and to the template whose run-time classes describe
// the document, frame and view. The creation context carries the view class, document, template
// and frame to the windows being created. A document keeps a list of its views and each view
// points back to its document, so both ends have to change together. By default an initial update
// and a later one both end in the view's OnUpdate, which repaints. The single-document template
// adds one slot for its current document.
struct CCreateContext {
  const CRuntimeClass* m_pNewViewClass = nullptr;
  CDocument* m_pCurrentDoc = nullptr;
  CDocTemplate* m_pNewDocTemplate = nullptr;
  CView* m_pLastView = nullptr;
  CFrameWnd* m_pCurrentFrame = nullptr;
};

class CDocument : public CCmdTarget {
 public:
  DECLARE_DYNCREATE(CDocument)
  CDocument();
  ~CDocument() override;

  const CString& GetTitle() const { return m_strTitle; }
  virtual void SetTitle(LPCTSTR title);
  const CString& GetPathName() const { return m_strPathName; }
  virtual void SetPathName(LPCTSTR path, BOOL addToRecent = TRUE);
  CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }

  virtual BOOL IsModified() { return m_bModified; }
  virtual void SetModifiedFlag(BOOL modified = TRUE) { m_bModified = modified; }
  virtual BOOL OnNewDocument();
  virtual BOOL OnOpenDocument(LPCTSTR path);
  virtual void OnCloseDocument();
  // Does nothing here, so the title, path and modified flag keep their values; a derived document
  // that holds data clears it in an override.
  virtual void DeleteContents() {}
  // Asks to save a modified document; FALSE keeps the frame open.
  virtual BOOL SaveModified();
  // Ignores which frame is closing and relies on SaveModified alone, so an override of
  // SaveModified also decides this answer.
  virtual BOOL CanCloseFrame(CFrameWnd* frame) { return SaveModified(); }

  void AddView(CView* view);
  void RemoveView(CView* view);
  POSITION GetFirstViewPosition() const;
  CView* GetNextView(POSITION& pos) const;
  void UpdateAllViews(CView* sender, LPARAM hint = 0, CCmdTarget* hintObject = nullptr);

  BOOL OnCmdMsg(UINT id, UINT code, void* extra) override;

  CString m_strTitle;
  CString m_strPathName;
  CDocTemplate* m_pDocTemplate = nullptr;
  BOOL m_bModified = FALSE;
  BOOL m_bAutoDelete = TRUE;

 private:
  // Plain pointers that the list does not delete; a view has to leave the list before it is
  // destroyed, or a later walk would reach freed memory.
  std::vector<CView*> views_;
};

class CView : public CWnd {
 public:
  CView();
  ~CView() override;

  CDocument* GetDocument() const { return m_pDocument; }
  CFrameWnd* GetParentFrame() const;
  virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
  virtual BOOL Create(LPCTSTR className, LPCTSTR text, DWORD style, const RECT& rc, CWnd* parent,
                      UINT id, CCreateContext* context = nullptr);
  virtual void OnDraw(CDC* dc) {}
  virtual void OnPrepareDC(CDC*, void* = nullptr) {}
  // Goes through the virtual OnUpdate, so overrides must accept a null sender, hint 0 and a null
  // hint object as "everything is new".
  virtual void OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }
  virtual void OnUpdate(CView* sender, LPARAM hint, CCmdTarget* hintObject) { Invalidate(TRUE); }
  virtual void OnActivateView(BOOL activate, CView* activated, CView* deactivated) {}
  virtual void OnActivateFrame(UINT, CFrameWnd*) {}
  BOOL OnCmdMsg(UINT id, UINT code, void* extra) override;

  CDocument* m_pDocument = nullptr;

 protected:
  afx_msg int OnCreate(CREATESTRUCT* cs);
  afx_msg void OnDestroy();
  afx_msg void OnPaint();
  // The view frees itself once its window is gone, so it must come from new. The flag prevents a
  // second delete when the window goes away during the destructor.
  void PostNcDestroy() override { if (!inDestructor_) delete this; }
  DECLARE_MESSAGE_MAP()

 private:
  CCreateContext* pendingContext_ = nullptr;
  bool inDestructor_ = false;
};

// A view that is a list control: the list fills the view and takes the view's
// list styles (the low 16 bits of its style); its notifications go to the view.
class CListView : public CView {
 public:
  CListCtrl& GetListCtrl() { return list_; }
  BOOL Create(LPCTSTR className, LPCTSTR text, DWORD style, const RECT& rc, CWnd* parent, UINT id,
              CCreateContext* context = nullptr) override;
  void OnDraw(CDC*) override {}
  // Replaces the base update without calling it: only the list repaints, its rows are not
  // refilled. A derived view that mirrors document data has to reload the rows itself.
  void OnUpdate(CView*, LPARAM, CCmdTarget*) override { list_.Invalidate(); }

 protected:
  afx_msg void OnSize(UINT type, int cx, int cy);
  DECLARE_MESSAGE_MAP()

 private:
  CListCtrl list_;
};

class CDocTemplate : public CCmdTarget {
 public:
  enum DocStringIndex {
    // Values count from 0 in the order of the resource string's fields, so filterExt is 4, the
    // fifth field; inserting a name midway shifts those after it.
    windowTitle, docName, fileNewName, filterName, filterExt, regFileTypeId, regFileTypeName,
  };
  CDocTemplate(UINT idResource, const CRuntimeClass* doc, const CRuntimeClass* frame,
               const CRuntimeClass* view);
  ~CDocTemplate() override;
  // One field of the resource string "title\ndoc\nnew\nfilter\next\ntype id\ntype name".
  virtual BOOL GetDocString(CString& text, DocStringIndex index) const;
  virtual CDocument* OpenDocumentFile(LPCTSTR path, BOOL makeVisible = TRUE) = 0;
  virtual POSITION GetFirstDocPosition() const = 0;
  virtual CDocument* GetNextDoc(POSITION& pos) const = 0;
  CDocument* CreateNewDocument();
  CFrameWnd* CreateNewFrame(CDocument* doc, CFrameWnd* other);
  void InitialUpdateFrame(CFrameWnd* frame, CDocument* doc, BOOL makeVisible = TRUE);
  UINT GetResourceId() const { return m_nIDResource; }

  UINT m_nIDResource;
  // These descriptors are not owned; RUNTIME_CLASS yields the address of a class's static member.
  // CreateObject on one returns null if it has no factory function.
  const CRuntimeClass* m_pDocClass;
  const CRuntimeClass* m_pFrameClass;
  const CRuntimeClass* m_pViewClass;
};

class CSingleDocTemplate : public CDocTemplate {
 public:
  using CDocTemplate::CDocTemplate;
  ~CSingleDocTemplate() override;
  CDocument* OpenDocumentFile(LPCTSTR path, BOOL makeVisible = TRUE) override;
  POSITION GetFirstDocPosition() const override;
  CDocument* GetNextDoc(POSITION& pos) const override;
  // Compares first, so a call for some other document leaves the current one in place; the
  // document itself is not deleted.
  void RemoveDocument(CDocument* doc) { if (m_pOnlyDoc == doc) m_pOnlyDoc = nullptr; }
  CDocument* m_pOnlyDoc = nullptr;
};

}  // namespace mfc
