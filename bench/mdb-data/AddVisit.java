// Adds one visit with two interventions to an Access file, as the practice
// program saves one: the rows land in the file's free space, its indexes and
// counts change. Test data only; run with Java 17 and the test-data writer's
// classpath (see make-aged):
//   java -cp CLASSPATH AddVisit.java FILE ESETID BETEGID TAJ DATE SURGERY
import com.healthmarketscience.jackcess.*;
import java.io.File;
import java.util.*;

public class AddVisit {
  public static void main(String[] a) throws Exception {
    File file = new File(a[0]);
    int esetid = Integer.parseInt(a[1]);
    int betegid = Integer.parseInt(a[2]);
    try (Database db = new DatabaseBuilder(file).setAutoSync(false).open()) {
      db.setAllowAutoNumberInsert(true);
      Map<String, Object> visit = new HashMap<>();
      visit.put("esetid", esetid);
      visit.put("betegid", betegid);
      visit.put("taj", a[3]);
      visit.put("felvdatum", a[4]);
      visit.put("rendelokod", a[5]);
      visit.put("terites", "E");
      db.getTable("eset").addRowFromMap(visit);
      Table beav = db.getTable("vegzettbeav");
      int id = 0;
      for (Row r : beav) id = Math.max(id, (Integer) r.get("azonosito"));
      String[][] done = {{"TA111", "11"}, {"FK001", "16"}};
      for (String[] d : done) {
        Map<String, Object> row = new HashMap<>();
        row.put("azonosito", ++id);
        row.put("esetid", esetid);
        row.put("beavkod", d[0]);
        row.put("fogszam", d[1]);
        beav.addRowFromMap(row);
      }
    }
  }
}
